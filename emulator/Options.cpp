// The emulator's command line: the usage text and the parsing of the options.
#include "Options.h"

#include <cstdio>
#include <cstdlib>

namespace tamber {

void Usage() {
  std::fprintf(stderr,
               "usage: tamber-camera --prefix WINEPREFIX --com N --state DIR [--no-pacing]\n"
               "       [--pid-file FILE] [--control FILE] [--photos DIR] [--old-camera]\n"
               "       [--fault KEY=VALUE]...\n"
               "--photos: new pictures (and a new state folder's first six) show the JPEG\n"
               "        and PPM photographs of DIR in turn instead of the colour chart\n"
               "--old-camera: knows no capability of the hello (capabilities=0)\n"
               "faults: no_answer=1 cut_after=BYTES cut_ms=MS damage_rate=P damage_frames=N\n"
               "        drop_frames=N fragment=1 delay_ms=MS no_card=1 memory_full=1\n"
               "        too_many_albums=1 max_speed=BPS battery=STEP(0-2) flat_battery=1 seed=N\n"
               "        restart=N (a new N restarts the camera from its state folder)\n"
               "        flood_ms=MS; a lying camera: extra_names=N extra_albums=N thumb_width=W\n"
               "        thumb_height=H foreign_code=C bogus_lengths=1 piece_extra=N\n"
               "        thumb_jpeg_lie=1-3 packed_lie=1-5\n"
               "        capabilities=BITS (1 JPEG thumbnails, 2 packed pictures, 4 keep-alive)\n"
               "        busy_ms=MS (each write to memory takes that much longer)\n"
               "        strict_hello=1 (an older camera that refuses a longer hello)\n"
               "        empty_records=1 lose_take_reply=1 lose_delete_reply=1 (the next take or delete\n"
               "        runs, its reply is lost with the session)\n");
}

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--prefix" && value(o.prefix)) continue;
    if (a == "--state" && value(o.state)) continue;
    if (a == "--control" && value(o.control)) continue;
    if (a == "--pid-file" && value(o.pidFile)) continue;
    if (a == "--photos" && value(o.photos)) continue;
    if (a == "--old-camera") { o.oldCamera = true; continue; }
    if (a == "--com" && value(v)) { o.com = std::atoi(v.c_str()); continue; }
    if (a == "--fault" && value(v)) { o.faults.push_back(v); continue; }
    if (a == "--no-pacing") { o.pacing = false; continue; }
    return false;
  }
  return !o.prefix.empty() && !o.state.empty() && o.com >= 1 && o.com <= 256;
}

}  // namespace tamber
