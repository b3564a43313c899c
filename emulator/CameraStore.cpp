// The emulated camera's stored contents: its memories, albums, pictures,
// settings and clock offset, kept in the state folder (the text file "state"
// and the picture files under pictures/), read and checked at the start, written
// atomically after every change, and seeded with a first set of pictures when
// the folder is new; and how a picture is found in the memories.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "CameraModel.h"
#include "CameraRules.h"
#include "norrik/Norrik.h"

namespace tamber {

using namespace norrik::proto;

namespace {

std::string Hex(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string h;
  for (unsigned char c : s) {
    h.push_back(d[c >> 4]);
    h.push_back(d[c & 15]);
  }
  return h.empty() ? "-" : h;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "-" is the empty text; anything but pairs of hex digits is damage.
bool Unhex(const std::string& h, std::string& out) {
  out.clear();
  if (h == "-") return true;
  if (h.empty() || h.size() % 2 != 0) return false;
  for (size_t i = 0; i < h.size(); i += 2) {
    const int hi = HexDigit(h[i]), lo = HexDigit(h[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return true;
}

// A picture file's name as the state lists it: plain characters, no path, no "." or "..".
bool IsPlainFileName(const std::string& f) {
  if (f.empty() || f == "." || f == ".." || f.size() > 64) return false;
  for (char c : f)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
          c == '.'))
      return false;
  return true;
}

// Writes a file so that an interrupted write leaves the old one: temp, fsync,
// rename. Neither the temp file nor the target is followed if it is a link: a
// leftover temp is removed and made afresh, and the rename replaces a link itself.
bool WriteAtomically(const std::string& path, const void* data, size_t size) {
  const std::string tmp = path + ".tmp";
  ::unlink(tmp.c_str());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, p + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

std::string PictureName(uint32_t number) {
  char name[16];
  std::snprintf(name, sizeof name, "TMB%05u.ZPT", number % 100000);
  return name;
}

}  // namespace

uint32_t Memory::Used() const {
  uint32_t used = 0;
  for (const auto& p : pictures) used += p.size;
  return used;
}

CameraModel::CameraModel(std::string stateDir) : dir_(std::move(stateDir)) {
  memories_[0].capacity = kMemoryCapacity;
  memories_[1].capacity = kCardCapacity;
  const NrkCameraConfig c = DefaultSettings();
  std::memcpy(settings_, &c, sizeof settings_);
}

bool CameraModel::Load(std::string& error) {
  ::mkdir(dir_.c_str(), 0755);
  ::mkdir((dir_ + "/pictures").c_str(), 0755);
  std::ifstream in(dir_ + "/state");
  if (!in) {
    Seed();
    if (!Save()) {
      error = "cannot write the state folder " + dir_;
      return false;
    }
    workMs_ = 0;  // no request waits for the first writes
    return true;
  }
  std::string line;
  const auto damaged = [&] {
    error = "damaged line in " + dir_ + "/state: " + line;
    return false;
  };
  std::getline(in, line);
  if (line != "tamber-state 1") {
    error = "unknown state file format in " + dir_;
    return false;
  }
  memories_[0].albums.clear();
  memories_[0].pictures.clear();
  memories_[1].albums.clear();
  memories_[1].pictures.clear();
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key == "settings") {
      NrkCameraConfig c{};
      long v[14];
      for (long& x : v) s >> x;
      c.powerSaveTimeout = static_cast<int16_t>(v[0]); c.lcdSleepTimeout = static_cast<int16_t>(v[1]);
      c.selfTimer = v[2]; c.flash = v[3]; c.quality = v[4]; c.zoom = v[5]; c.manualExposure = v[6];
      c.exposureUs = v[7]; c.exposureComp = static_cast<int16_t>(v[8]); c.focusMode = v[9];
      c.dateDisplay = v[10]; c.timeDisplay = v[11]; c.macroUnit = v[12]; c.defaultFlash = v[13];
      if (s && ValidSettings(c)) std::memcpy(settings_, &c, sizeof settings_);
    } else if (key == "settings_reserved") {
      long v = 0;
      s >> v;
      if (s) {
        NrkCameraConfig c;
        std::memcpy(&c, settings_, sizeof c);
        c.reserved = static_cast<int16_t>(v);
        std::memcpy(settings_, &c, sizeof settings_);
      }
    } else if (key == "clock_offset") {
      s >> clockOffset_;
    } else if (key == "user_name") {
      std::string h, text;
      s >> h;
      if (!Unhex(h, text)) return damaged();
      userName_ = text.substr(0, 32);
    } else if (key == "available") {
      int i = -1; std::string h, text; s >> i >> h;
      if (!s || !Unhex(h, text)) return damaged();
      if (i >= 0 && i < 8) available_[i] = text.substr(0, 14);
    } else if (key == "active") {
      s >> activeAlbum_;
      if (activeAlbum_ < 0 || activeAlbum_ > 8) activeAlbum_ = 0;
    } else if (key == "taken") {
      s >> picturesTaken_;
    } else if (key == "card_present") {
      s >> cardPresent_;
    } else if (key == "battery") {
      s >> batteryLevel_;
      if (batteryLevel_ < kBatteryFull || batteryLevel_ > kBatteryLow) batteryLevel_ = kBatteryFull;
    } else if (key == "album") {
      int m = -1; std::string h, text; s >> m >> h;
      if (!s || !Unhex(h, text) || (m != 0 && m != 1)) return damaged();
      if (memories_[m].albums.size() >= kMaxAlbumsPerMemory) {
        error = "more than " + std::to_string(kMaxAlbumsPerMemory) + " albums in one memory in " + dir_ + "/state";
        return false;
      }
      memories_[m].albums.push_back(text);
    } else if (key == "picture") {
      int m = -1; StoredPicture p; s >> m >> p.album >> p.size >> p.file >> p.name;
      if (!s || (m != 0 && m != 1) || p.album < 0 || p.album > static_cast<int>(memories_[m].albums.size()) ||
          !IsPlainFileName(p.file)) {
        error = "damaged picture line in " + dir_ + "/state: " + line;
        return false;
      }
      memories_[m].pictures.push_back(p);
    }
  }
  return Check(error);
}

bool CameraModel::Check(std::string& error) {
  std::set<std::string> files;
  uint32_t highest = 0;
  for (int m = 0; m < 2; ++m) {
    const Memory& mem = memories_[m];
    if (mem.pictures.size() > kMaxPicturesPerMemory) {
      error = "more pictures in memory " + std::to_string(m) + " than the camera can list, in " + dir_ + "/state";
      return false;
    }
    uint64_t used = 0;
    for (const auto& p : mem.pictures) {
      // Each file belongs to one picture: two lines sharing one would lose a picture at the next delete.
      if (!files.insert(p.file).second) {
        error = "two pictures share the file " + p.file + " in " + dir_ + "/state";
        return false;
      }
      struct stat st {};
      const std::string path = dir_ + "/pictures/" + p.file;
      if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) != p.size) {
        error = "picture file " + path + " is missing, not a plain file or not of its listed size";
        return false;
      }
      used += p.size;
      unsigned number = 0;
      if (std::sscanf(p.name.c_str(), "TMB%5u", &number) == 1) highest = std::max<uint32_t>(highest, number);
    }
    if (used > mem.capacity) {
      error = "memory " + std::to_string(m) + " holds more than its capacity in " + dir_ + "/state";
      return false;
    }
  }
  // The counter names the next picture: it must stay above every picture there is.
  if (picturesTaken_ < highest) picturesTaken_ = highest;
  // Leftovers of an interrupted write or delete: temp files, and picture files no line names.
  ::unlink((dir_ + "/state.tmp").c_str());
  if (DIR* d = ::opendir((dir_ + "/pictures").c_str())) {
    std::vector<std::string> orphans;
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      if (!files.count(name)) orphans.push_back(name);
    }
    ::closedir(d);
    for (const auto& name : orphans) ::unlink((dir_ + "/pictures/" + name).c_str());
  }
  return true;
}

bool CameraModel::Save() {
  workMs_ += faults.busyMs;  // a slow memory: every write takes this long
  std::ostringstream o;
  NrkCameraConfig c;
  std::memcpy(&c, settings_, sizeof c);
  o << "tamber-state 1\n";
  o << "settings " << c.powerSaveTimeout << ' ' << c.lcdSleepTimeout << ' ' << c.selfTimer << ' ' << c.flash << ' '
    << c.quality << ' ' << c.zoom << ' ' << c.manualExposure << ' ' << c.exposureUs << ' ' << c.exposureComp << ' '
    << c.focusMode << ' ' << c.dateDisplay << ' ' << c.timeDisplay << ' ' << c.macroUnit << ' ' << c.defaultFlash
    << "\n";
  o << "settings_reserved " << c.reserved << "\n";  // passed through by the camera, kept as it was set
  o << "clock_offset " << clockOffset_ << "\n";
  o << "user_name " << Hex(userName_) << "\n";
  for (int i = 0; i < 8; ++i) o << "available " << i << ' ' << Hex(available_[i]) << "\n";
  o << "active " << activeAlbum_ << "\n";
  o << "taken " << picturesTaken_ << "\n";
  o << "card_present " << (cardPresent_ ? 1 : 0) << "\n";
  o << "battery " << batteryLevel_ << "\n";
  for (int m = 0; m < 2; ++m) {
    for (const auto& a : memories_[m].albums) o << "album " << m << ' ' << Hex(a) << "\n";
    for (const auto& p : memories_[m].pictures)
      o << "picture " << m << ' ' << p.album << ' ' << p.size << ' ' << p.file << ' ' << p.name << "\n";
  }
  const std::string text = o.str();
  return WriteAtomically(dir_ + "/state", text.data(), text.size());
}

void CameraModel::Seed() {
  userName_ = "TAMBER USER";
  available_[0] = "HOLIDAY";
  available_[1] = "PARTY";
  available_[2] = "FAMILY";
  memories_[0].albums = {"HOLIDAY"};
  memories_[1].albums = {"HOLIDAY", "PARTY"};
  struct First { int memory, album, quality; bool flash; };
  const First first[] = {{0, 0, 1, false}, {0, 0, 2, true}, {0, 1, 1, false},
                         {0, 1, 3, true},  {1, 1, 1, false}, {1, 2, 2, false}};
  // The first pictures are made side by side so that a fresh camera starts quickly.
  std::vector<uint8_t> made[6];
  std::vector<std::thread> workers;
  const std::tm now = CameraTime();
  for (int i = 0; i < 6; ++i)
    workers.emplace_back([&, i] {
      MakePicture(static_cast<uint32_t>(i + 1), first[i].quality, first[i].flash, now,
                  PictureName(static_cast<uint32_t>(i + 1)).c_str(), made[i]);
    });
  for (auto& w : workers) w.join();
  for (int i = 0; i < 6; ++i)
    if (!made[i].empty()) AddPicture(first[i].memory, first[i].album, i + 1, first[i].quality, first[i].flash, nullptr, &made[i]);
}

std::tm CameraModel::CameraTime() const {
  const time_t t = ::time(nullptr) + static_cast<time_t>(clockOffset_);
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  return tm;
}

int16_t CameraModel::AddPicture(int m, int album, uint32_t seed, int quality, bool flash, int* outIndex,
                                std::vector<uint8_t>* made) {
  Memory& mem = memories_[m];
  if (mem.pictures.size() >= kMaxPicturesPerMemory) return NRK_ERR_MEMORY_FULL;
  const std::string name = PictureName(picturesTaken_ + 1);
  std::vector<uint8_t> data;
  if (made) {
    data = std::move(*made);
  } else if (!MakePicture(seed, quality, flash, CameraTime(), name.c_str(), data)) {
    return NRK_ERR_STORAGE;
  }
  if (mem.Used() + data.size() > mem.capacity) return NRK_ERR_MEMORY_FULL;
  StoredPicture p;
  p.name = name;
  p.file = std::to_string(m) + "-" + name;
  std::transform(p.file.begin(), p.file.end(), p.file.begin(), [](char c) { return c == '.' ? '_' : c; });
  p.file += ".zpt";
  for (int i = 0; i < 2; ++i)
    for (const auto& other : memories_[i].pictures)
      if (other.file == p.file) return NRK_ERR_STORAGE;  // never write over another picture
  p.album = album;
  p.size = static_cast<uint32_t>(data.size());
  if (!WriteAtomically(dir_ + "/pictures/" + p.file, data.data(), data.size())) return NRK_ERR_STORAGE;
  ++picturesTaken_;
  mem.pictures.push_back(p);
  if (outIndex) *outIndex = static_cast<int>(mem.pictures.size()) - 1;
  cachedFile_ = p.file;
  cachedData_ = std::move(data);
  return NRK_OK;
}

const std::vector<uint8_t>* CameraModel::PictureData(const StoredPicture& p) {
  if (cachedFile_ == p.file) return &cachedData_;
  // A plain file only: a link or a folder put there since the start is refused.
  const int fd = ::open((dir_ + "/pictures/" + p.file).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) != p.size) {
    ::close(fd);
    return nullptr;
  }
  std::vector<uint8_t> data(p.size);
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  if (done != p.size) return nullptr;
  cachedFile_ = p.file;
  cachedData_ = std::move(data);
  return &cachedData_;
}

int16_t CameraModel::CheckMemory(int m) const {
  if (m != 0 && m != 1) return NRK_ERR_PARAM;
  if (m == 1 && (!cardPresent_ || faults.noCard)) return NRK_ERR_NO_CARD;
  return NRK_OK;
}

int CameraModel::Locate(const PictureAddress& a, int& index) const {
  const int16_t rc = CheckMemory(a.memory);
  if (rc != NRK_OK) return rc;
  const Memory& mem = memories_[a.memory];
  if (a.album < -1 || a.album > static_cast<int>(mem.albums.size()) || a.picture < 1) return NRK_ERR_NO_PICTURE;
  int seen = 0;
  for (size_t i = 0; i < mem.pictures.size(); ++i) {
    if (a.album != -1 && mem.pictures[i].album != a.album) continue;
    if (++seen == a.picture) {
      index = static_cast<int>(i);
      return NRK_OK;
    }
  }
  return NRK_ERR_NO_PICTURE;
}

}  // namespace tamber
