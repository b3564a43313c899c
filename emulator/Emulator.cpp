// tamber-camera: the emulated Tamber camera on a pty that Wine sees as a COM port.
// It answers the driver's protocol from a state folder, paces its output at the
// agreed line speed and injects line and camera faults on request.
// Its parts: Options.cpp (the command line), WinePort.cpp (the pty and its
// port in the prefix), LineLoop.cpp and LoopFaults.cpp (serving the line), and
// the camera model (CameraModel.h).
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "CameraModel.h"
#include "LineFaults.h"
#include "LineLoop.h"
#include "Options.h"
#include "Photographs.h"
#include "WinePort.h"

namespace {

void OnSignal(int) { tamber::gStop = 1; }

}  // namespace

int main(int argc, char** argv) {
  tamber::Options o;
  if (!tamber::ParseOptions(argc, argv, o)) {
    tamber::Usage();
    return 2;
  }
  if (o.control.empty()) o.control = o.state + "/faults";

  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked read or write must return on a signal
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::vector<std::string> photos;
  if (!o.photos.empty()) {
    photos = tamber::ListPhotographs(o.photos);
    if (photos.empty()) {
      std::fprintf(stderr, "tamber-camera: no JPEG or PPM photographs in %s\n", o.photos.c_str());
      return 2;
    }
  }
  tamber::CameraModel camera(o.state);
  camera.SetPhotographs(photos);
  if (o.oldCamera) camera.faults.capabilities = 0;
  std::string error;
  if (!camera.Load(error)) {
    std::fprintf(stderr, "tamber-camera: %s\n", error.c_str());
    return 1;
  }
  tamber::LineFaults base;
  for (const auto& f : o.faults) {
    if (!tamber::ApplyFault(f, base, camera.faults, camera.hostile)) {
      std::fprintf(stderr, "tamber-camera: unknown fault %s\n", f.c_str());
      return 2;
    }
  }
  tamber::LineLoop loop(o, camera, photos, base);

  tamber::Port port;
  if (!tamber::OpenPort(o, port)) return 1;
  if (!o.pidFile.empty()) {
    std::ofstream(o.pidFile + ".tmp") << ::getpid() << "\n";
    ::rename((o.pidFile + ".tmp").c_str(), o.pidFile.c_str());
  }

  loop.Run(port.master);

  tamber::UnlinkPort(o, port);
  if (!o.pidFile.empty()) ::unlink(o.pidFile.c_str());
  ::close(port.slave);
  ::close(port.master);
  return 0;
}
