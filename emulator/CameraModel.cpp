// The emulated camera's state, its storage in the state folder and its commands.
#include "CameraModel.h"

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

#include "norrik/Norrik.h"
#include "norrik/imaging/Imaging.h"
#include "norrik/zpt/PictureRecords.h"
#include "norrik/zpt/Zpt.h"
#include "norrik/protocol/Packed.h"
#include "Photographs.h"
#include "Thumbnails.h"

namespace tamber {

using namespace norrik::proto;
namespace zpt = norrik::zpt;
namespace img = norrik::imaging;

namespace {

constexpr int kPictureWidth = 1280, kPictureHeight = 960;
constexpr uint32_t kMemoryCapacity = 8u << 20, kCardCapacity = 32u << 20;
// Typical picture sizes by quality, for the "pictures that still fit" counts.
constexpr uint32_t kTypicalSize[4] = {kPictureWidth * kPictureHeight * 3 + 16000, 420000, 260000, 150000};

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

NrkCameraConfig DefaultSettings() {
  NrkCameraConfig c{};
  c.powerSaveTimeout = 60;
  c.lcdSleepTimeout = 60;
  c.quality = 1;
  c.exposureUs = 8000;
  c.timeDisplay = 1;
  return c;
}

bool ValidSettings(const NrkCameraConfig& c) {
  auto in = [](long v, long lo, long hi) { return v >= lo && v <= hi; };
  return (c.powerSaveTimeout == 60 || c.powerSaveTimeout == 120) &&
         (c.lcdSleepTimeout == 60 || c.lcdSleepTimeout == 120) && in(c.selfTimer, 0, 1) &&
         in(c.flash, 0, 2) && in(c.quality, 0, 3) && in(c.zoom, 0, 7) && in(c.manualExposure, 0, 1) &&
         (!c.manualExposure || in(c.exposureUs, 1, 16000000)) && in(c.exposureComp, -20, 20) &&
         in(c.focusMode, 0, 2) && in(c.dateDisplay, 0, 2) && in(c.timeDisplay, 0, 1) &&
         in(c.macroUnit, 0, 1) && in(c.defaultFlash, 0, 2);
}

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// A clock the camera accepts: a real date between 1970 and 2099.
bool ValidClock(const int16_t* w) {
  const int year = w[NRK_CLK_YEAR] + 1900, month = w[NRK_CLK_MONTH], day = w[NRK_CLK_DAY];
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (w[NRK_CLK_SEC] < 0 || w[NRK_CLK_SEC] > 59 || w[NRK_CLK_MIN] < 0 || w[NRK_CLK_MIN] > 59) return false;
  if (w[NRK_CLK_HOUR] < 0 || w[NRK_CLK_HOUR] > 23 || month < 0 || month > 11) return false;
  if (year < 1970 || year > 2099 || day < 1) return false;
  return day <= kDays[month] + (month == 1 && IsLeap(year) ? 1 : 0);
}

}  // namespace

namespace {

std::string PictureName(uint32_t number) {
  char name[16];
  std::snprintf(name, sizeof name, "TMB%05u.ZPT", number % 100000);
  return name;
}

}  // namespace

bool IsValidAlbumName(const std::string& name) {
  if (name.empty() || name.size() > 14) return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                    std::strchr("./:=>?_", c) != nullptr;
    if (!ok || c == 0) return false;
  }
  return true;
}

// A new picture's ZPT data: the next photograph, or a recognisable chart for
// the seed, and its attributes.
bool CameraModel::MakePicture(uint32_t seed, int quality, bool flash, const std::tm& now, const char* name,
                              std::vector<uint8_t>& data) const {
  img::Image scene;
  bool made = false;
  if (!photos_.empty()) {
    std::string error;
    made = LoadPhotograph(photos_[(seed - 1) % photos_.size()], kPictureWidth, kPictureHeight, scene, error);
    if (!made) std::fprintf(stderr, "tamber-camera: %s; the chart instead\n", error.c_str());
  }
  if (!made && img::MakeScene(seed, kPictureWidth, kPictureHeight, scene) != img::Status::Ok) return false;
  zpt::WriteRequest req;
  req.cameraType = zpt::kCameraTamber;
  req.image = &scene;
  req.attributes.taken = {now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec};
  req.attributes.flash = flash;
  req.attributes.quality = quality;
  req.attributes.exposureMicroseconds = 1000000 / (60 + 5 * (seed % 20));
  req.attributes.apertureTenths = static_cast<uint16_t>(28 + 4 * (seed % 5));
  req.attributes.whiteBalance = zpt::DefaultWhiteBalanceSets();
  req.attributes.name = name;
  return zpt::Write(req, data) == zpt::Status::Ok;
}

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

int16_t CameraModel::Describe(int m, int index, bool thumbnail, PictureRecord& r) {
  const Memory& mem = memories_[m];
  const StoredPicture& sp = mem.pictures[static_cast<size_t>(index)];
  const std::vector<uint8_t>* data = PictureData(sp);
  if (!data) return NRK_ERR_STORAGE;
  zpt::Picture pic;
  if (zpt::Parse(data->data(), data->size(), pic) != zpt::Status::Ok) return NRK_ERR_STORAGE;
  r.memory = static_cast<uint8_t>(m);
  r.album = static_cast<int16_t>(sp.album);
  r.globalNumber = static_cast<int16_t>(index + 1);
  int number = 0;
  for (int i = 0; i <= index; ++i)
    if (mem.pictures[static_cast<size_t>(i)].album == sp.album) ++number;
  r.number = static_cast<int16_t>(number);
  r.nativeSize = sp.size;
  r.cameraType = pic.cameraType;
  r.width = pic.width;
  r.height = pic.height;
  const auto& a = pic.attributes;
  int16_t taken[6];
  zpt::TakenWords(a, taken);
  std::memcpy(r.taken, taken, sizeof taken);
  ExtendedInfo e{};
  zpt::FillExtendedInfo(pic, sp.name.c_str(), e);
  std::memcpy(r.extended, &e, sizeof e);
  // The thumbnail's size always travels, its pixels only when asked for.
  if (pic.thumbnail.IsValid()) {
    r.thumbWidth = static_cast<uint16_t>(pic.thumbnail.width);
    r.thumbHeight = static_cast<uint16_t>(pic.thumbnail.height);
    if (thumbnail) r.thumbnail = pic.thumbnail.rgb;
  }
  if (hostile.thumbWidth || hostile.thumbHeight) {
    r.thumbWidth = static_cast<uint16_t>(hostile.thumbWidth ? hostile.thumbWidth : r.thumbWidth);
    r.thumbHeight = static_cast<uint16_t>(hostile.thumbHeight ? hostile.thumbHeight : r.thumbHeight);
    if (thumbnail) r.thumbnail.assign(static_cast<size_t>(r.thumbWidth) * r.thumbHeight * 3, 0x7F);
  }
  return NRK_OK;
}

void CameraModel::Handle(const Frame& request, std::vector<Frame>& replies) {
  Frame& reply = replies[0];
  ByteReader in(request.payload);
  std::vector<uint8_t> out;
  int16_t rc = NRK_OK;
  if (hostile.foreignCode && request.command != kHello && request.command != kPing && request.command != kBye) {
    reply.flags = kError;
    reply.payload = EncodeError(static_cast<int16_t>(hostile.foreignCode));
    return;
  }
  switch (request.command) {
    case kHello: rc = DoHello(in, out); break;
    case kBye: pendingSpeed_ = kOpeningSpeed; break;
    case kPing: break;
    case kGetStatus: rc = DoStatus(out); break;
    case kGetConfig: rc = DoGetConfig(out); break;
    case kSetConfig: rc = DoSetConfig(request.payload); break;
    case kSetActiveAlbum: rc = DoSetActive(in); break;
    case kGetAvailable:
      for (const auto& n : available_) {
        ByteWriter w;
        w.Text(n, 15);
        out.insert(out.end(), w.bytes.begin(), w.bytes.end());
      }
      break;
    case kSetAvailable: rc = DoSetAvailable(request.payload); break;
    case kGetAlbums: rc = DoGetAlbums(in, out); break;
    case kGetNames: rc = DoGetNames(in, out); break;
    case kGetInfo: rc = DoGetInfo(in, out); break;
    case kReadData:
      rc = DoReadData(request.payload, replies);
      if (rc == NRK_OK) return;
      replies.resize(1);
      break;
    case kPack:
      rc = agreed_ & kCapPackedPictures ? DoPack(in, out) : static_cast<int16_t>(NRK_ERR_UNSUPPORTED);
      break;
    case kDelete:
      rc = DoDelete(in);
      if (rc == NRK_OK && faults.loseDeleteReply) {
        faults.loseDeleteReply = false;
        replyLost_ = true;
      }
      break;
    case kTake:
      rc = DoTake(in, out);
      if (rc == NRK_OK && faults.loseTakeReply) {
        faults.loseTakeReply = false;
        replyLost_ = true;
      }
      break;
    default: rc = NRK_ERR_UNSUPPORTED; break;
  }
  if (rc != NRK_OK) {
    reply.flags = kError;
    reply.payload = EncodeError(rc);
  } else {
    Lie(request.command, out);
    reply.flags = 0;
    reply.payload = std::move(out);
  }
}

void CameraModel::Lie(uint8_t command, std::vector<uint8_t>& out) const {
  if (!hostile.Any() || out.size() < 2) return;
  if (command == kGetNames && (hostile.extraNames || hostile.bogusLengths)) {
    ByteReader r(out);
    const uint16_t count = r.U16();
    const int extra = hostile.extraNames;
    for (int i = 0; i < extra; ++i) {
      ByteWriter w;
      w.Text("TMB9" + std::to_string(10000 + i % 10000) + ".ZPT", 15);
      out.insert(out.end(), w.bytes.begin(), w.bytes.end());
    }
    // A bogus count: more names claimed than the payload holds.
    const uint16_t claimed = static_cast<uint16_t>(count + extra + (hostile.bogusLengths ? 7 : 0));
    out[0] = static_cast<uint8_t>(claimed & 0xFF);
    out[1] = static_cast<uint8_t>(claimed >> 8);
  } else if (command == kGetAlbums && (hostile.extraAlbums || hostile.bogusLengths)) {
    ByteReader r(out);
    const uint16_t count = r.U16();
    for (int i = 0; i < hostile.extraAlbums; ++i) {
      ByteWriter w;
      w.Text("EXTRA" + std::to_string(i), 16);
      w.I32(3);
      out.insert(out.end(), w.bytes.begin(), w.bytes.end());
    }
    const uint16_t claimed = static_cast<uint16_t>(count + hostile.extraAlbums + (hostile.bogusLengths ? 3 : 0));
    out[0] = static_cast<uint8_t>(claimed & 0xFF);
    out[1] = static_cast<uint8_t>(claimed >> 8);
  } else if (command == kGetInfo && hostile.emptyRecords) {
    PictureRecord r;
    if (DecodePictureRecord(out, r)) {
      r.nativeSize = 0;
      out = EncodePictureRecord(r);
    }
  } else if ((command == kGetInfo || command == kTake) && hostile.bogusLengths) {
    PictureRecord r;
    if (DecodePictureRecord(out, r)) {
      r.nativeSize = 0x7FFFFFF0u;  // larger than any buffer
      out = EncodePictureRecord(r);
    }
  } else if (command == kGetStatus && hostile.bogusLengths && out.size() >= 108) {
    // Negative counts.
    NrkStatus48 s;
    std::memcpy(&s, out.data(), sizeof s);
    s.picturesInMemory = -5;
    std::memcpy(out.data(), &s, sizeof s);
  }
}

int16_t CameraModel::DoHello(ByteReader& in, std::vector<uint8_t>& out) {
  const uint32_t speed = in.U32();
  in.U16();
  if (!in.ok()) return NRK_ERR_PARAM;
  // A driver that knows capabilities offers its own after the version; an
  // older one sends none, and gets the reply of the first protocol.
  size_t rest = 0;
  in.Rest(rest);
  if (faults.strictHello && rest != 0) return NRK_ERR_PARAM;
  const bool offered = rest >= 4 && faults.capabilities != 0;
  const uint32_t offer = offered ? in.U32() : 0;
  if (!IsValidSpeed(speed) || speed > faults.maxSpeed) return NRK_ERR_SPEED;
  HelloReply h;
  h.speed = speed;
  h.model = NRK_MODEL_TAMBER;
  h.firmware = 0x0104;
  h.maxPayload = static_cast<uint16_t>(kMaxPayload);
  h.identity = "ORVANE TAMBER 1.04";
  h.hasCapabilities = offered;
  h.capabilities = faults.capabilities;
  out = EncodeHelloReply(h);
  agreed_ = offer & faults.capabilities;
  firstPiece_ = 0;
  pendingSpeed_ = speed;
  return NRK_OK;
}

int16_t CameraModel::DoStatus(std::vector<uint8_t>& out) {
  NrkStatus48 s{};
  NrkStatus60 t{};
  const bool card = cardPresent_ && !faults.noCard;
  s.model = NRK_MODEL_TAMBER;
  s.firmware = 0x0104;
  s.picturesTaken = static_cast<int32_t>(picturesTaken_);
  s.picturesInMemory = static_cast<int16_t>(memories_[0].pictures.size());
  s.picturesOnCard = card ? static_cast<int16_t>(memories_[1].pictures.size()) : 0;
  s.picturesTotal = static_cast<int16_t>(s.picturesInMemory + s.picturesOnCard);
  t.batteryLevel = faults.flatBattery ? kBatteryLow : faults.battery >= 0 ? faults.battery : batteryLevel_;
  t.cardInUse = card ? 1 : 0;
  t.cardPresent = card ? 1 : 0;
  t.lastInMemory = s.picturesInMemory;
  t.lastOnCard = s.picturesOnCard;
  t.albumsInMemory = static_cast<int16_t>(memories_[0].albums.size());
  t.albumsOnCard = card ? static_cast<int16_t>(memories_[1].albums.size()) : 0;
  const uint32_t free0 = faults.memoryFull ? 0 : memories_[0].capacity - memories_[0].Used();
  const uint32_t free1 = !card || faults.memoryFull ? 0 : memories_[1].capacity - memories_[1].Used();
  t.freeBytesMemory = static_cast<int32_t>(free0);
  t.freeBytesCard = static_cast<int32_t>(free1);
  for (int q = 0; q < 4; ++q) {
    t.roomInMemory[q] = static_cast<int16_t>(std::min<uint32_t>(free0 / kTypicalSize[q], 999));
    t.roomOnCard[q] = static_cast<int16_t>(std::min<uint32_t>(free1 / kTypicalSize[q], 999));
  }
  out.resize(sizeof s + sizeof t);
  std::memcpy(out.data(), &s, sizeof s);
  std::memcpy(out.data() + sizeof s, &t, sizeof t);
  return NRK_OK;
}

int16_t CameraModel::DoGetConfig(std::vector<uint8_t>& out) {
  ConfigPayload c;
  std::memcpy(c.settings, settings_, sizeof settings_);
  const std::tm tm = CameraTime();
  const int16_t clock[9] = {static_cast<int16_t>(tm.tm_sec),  static_cast<int16_t>(tm.tm_min),
                            static_cast<int16_t>(tm.tm_hour), static_cast<int16_t>(tm.tm_mday),
                            static_cast<int16_t>(tm.tm_mon),  static_cast<int16_t>(tm.tm_year),
                            static_cast<int16_t>(tm.tm_wday), static_cast<int16_t>(tm.tm_yday), 0};
  std::memcpy(c.clock, clock, sizeof clock);
  std::snprintf(c.userName, sizeof c.userName, "%s", userName_.c_str());
  out = EncodeConfig(c);
  return NRK_OK;
}

int16_t CameraModel::DoSetConfig(const std::vector<uint8_t>& in) {
  ConfigPayload c;
  if (!DecodeConfig(in, c)) return NRK_ERR_PARAM;
  NrkCameraConfig s;
  std::memcpy(&s, c.settings, sizeof s);
  // Check everything before changing anything: a refused command changes nothing.
  if ((c.parts & ConfigPayload::kSettings) && !ValidSettings(s)) return NRK_ERR_PARAM;
  if ((c.parts & ConfigPayload::kClock) && !ValidClock(c.clock)) return NRK_ERR_PARAM;
  if (c.parts & ConfigPayload::kSettings) std::memcpy(settings_, c.settings, sizeof settings_);
  if (c.parts & ConfigPayload::kClock) {
    std::tm tm{};
    tm.tm_sec = c.clock[NRK_CLK_SEC];
    tm.tm_min = c.clock[NRK_CLK_MIN];
    tm.tm_hour = c.clock[NRK_CLK_HOUR];
    tm.tm_mday = c.clock[NRK_CLK_DAY];
    tm.tm_mon = c.clock[NRK_CLK_MONTH];
    tm.tm_year = c.clock[NRK_CLK_YEAR];
    clockOffset_ = static_cast<int64_t>(::timegm(&tm)) - static_cast<int64_t>(::time(nullptr));
    userName_.assign(c.userName, strnlen(c.userName, 32));
  }
  return Save() ? NRK_OK : NRK_ERR_STORAGE;
}

int16_t CameraModel::DoSetActive(ByteReader& in) {
  const int album = in.I16();
  if (!in.ok() || album < 0 || album > 8) return NRK_ERR_PARAM;
  if (album > 0 && available_[album - 1].empty()) return NRK_ERR_PARAM;
  activeAlbum_ = album;
  return Save() ? NRK_OK : NRK_ERR_STORAGE;
}

int16_t CameraModel::DoSetAvailable(const std::vector<uint8_t>& in) {
  if (in.size() != 120) return NRK_ERR_PARAM;
  std::string names[8];
  for (int i = 0; i < 8; ++i) {
    const char* f = reinterpret_cast<const char*>(in.data() + 15 * i);
    const size_t n = strnlen(f, 15);
    if (n == 15) return NRK_ERR_PARAM;  // no terminator
    names[i].assign(f, n);
    if (!names[i].empty() && !IsValidAlbumName(names[i])) return NRK_ERR_PARAM;
  }
  for (int i = 0; i < 8; ++i) available_[i] = names[i];
  if (activeAlbum_ > 0 && available_[activeAlbum_ - 1].empty()) activeAlbum_ = 0;
  return Save() ? NRK_OK : NRK_ERR_STORAGE;
}

int16_t CameraModel::DoGetAlbums(ByteReader& in, std::vector<uint8_t>& out) {
  const int m = in.U8();
  if (!in.ok()) return NRK_ERR_PARAM;
  const int16_t rc = CheckMemory(m);
  if (rc != NRK_OK) return rc;
  const Memory& mem = memories_[m];
  ByteWriter w;
  w.U16(static_cast<uint16_t>(mem.albums.size()));
  for (size_t a = 0; a <= mem.albums.size(); ++a) {
    int32_t count = 0;
    for (const auto& p : mem.pictures)
      if (p.album == static_cast<int>(a)) ++count;
    w.Text(a == 0 ? std::string() : mem.albums[a - 1], 16);
    w.I32(count);
  }
  out = std::move(w.bytes);
  return NRK_OK;
}

int16_t CameraModel::DoGetNames(ByteReader& in, std::vector<uint8_t>& out) {
  const int m = in.U8();
  const int album = in.I16();
  if (!in.ok()) return NRK_ERR_PARAM;
  const int16_t rc = CheckMemory(m);
  if (rc != NRK_OK) return rc;
  const Memory& mem = memories_[m];
  if (album < -1 || album > static_cast<int>(mem.albums.size())) return NRK_ERR_NO_PICTURE;
  ByteWriter names;
  uint16_t count = 0;
  for (const auto& p : mem.pictures) {
    if (album != -1 && p.album != album) continue;
    names.Text(p.name, 15);
    ++count;
  }
  ByteWriter w;
  w.U16(count);
  w.Bytes(names.bytes.data(), names.bytes.size());
  out = std::move(w.bytes);
  return NRK_OK;
}

int16_t CameraModel::DoGetInfo(ByteReader& in, std::vector<uint8_t>& out) {
  const PictureAddress a = DecodeAddress(in);
  const uint8_t want = in.U8();
  if (!in.ok()) return NRK_ERR_PARAM;
  // The JPEG thumbnail only for a driver that agreed to it; an older camera
  // reads any non-zero byte as "with pixels".
  const bool jpeg = want == kThumbJpeg && (agreed_ & kCapJpegThumbnails);
  int index = 0;
  const int rc = Locate(a, index);
  if (rc != NRK_OK) return static_cast<int16_t>(rc);
  PictureRecord r;
  const int16_t d = Describe(a.memory, index, want != kThumbNone, r);
  if (d != NRK_OK) return d;
  if (jpeg) {
    img::Image thumb;
    thumb.width = r.thumbWidth;
    thumb.height = r.thumbHeight;
    thumb.rgb = std::move(r.thumbnail);
    r.thumbnail.clear();
    // Made once a picture: the search for the smallest stream takes a few milliseconds.
    const std::string& file = memories_[a.memory].pictures[static_cast<size_t>(index)].file;
    auto cached = thumbJpegs_.find(file);
    if (cached != thumbJpegs_.end() && !hostile.Any()) {
      r.thumbnailJpeg = cached->second;
    } else {
      if (!EncodeThumbnailJpeg(thumb, r.thumbnailJpeg)) return NRK_ERR_STORAGE;
      if (!hostile.Any()) thumbJpegs_[file] = r.thumbnailJpeg;
    }
    if (hostile.thumbJpegLie == 1) {
      r.thumbnailJpeg.resize(r.thumbnailJpeg.size() * 2 / 3);
    } else if (hostile.thumbJpegLie == 2) {
      for (size_t i = r.thumbnailJpeg.size() / 2; i < r.thumbnailJpeg.size() - 2; i += 7) r.thumbnailJpeg[i] ^= 0x5A;
    } else if (hostile.thumbJpegLie == 3) {
      img::Image other;
      img::MakeScene(9, 96, 64, other);
      EncodeThumbnailJpeg(other, r.thumbnailJpeg);
    }
  }
  out = EncodePictureRecord(r);
  return NRK_OK;
}

int16_t CameraModel::Packed(const StoredPicture& sp, const std::vector<uint8_t>*& packed) {
  packed = &packedData_;
  if (packedFile_ == sp.file && packedLie_ == hostile.packedLie) return NRK_OK;
  const std::vector<uint8_t>* data = PictureData(sp);
  if (!data) return NRK_ERR_STORAGE;
  zpt::Picture pic;
  if (zpt::Parse(data->data(), data->size(), pic) != zpt::Status::Ok) return NRK_ERR_STORAGE;
  packedData_.clear();
  packedFile_ = sp.file;
  packedLie_ = hostile.packedLie;
  if (pic.coding != zpt::ImageCoding::Raw) return NRK_OK;  // JPEG pictures travel as they are
  PackedRows rows;
  rows.offset = static_cast<uint32_t>(pic.imageData - data->data());
  rows.rowBytes = static_cast<uint32_t>(pic.width) * 3;
  rows.rows = static_cast<uint32_t>(pic.height);
  if (!PackPicture(data->data(), data->size(), rows, packedData_)) {
    packedFile_.clear();
    return NRK_ERR_STORAGE;
  }
  switch (hostile.packedLie) {
    case 1:
      for (size_t i = kPackedHeaderSize + 64; i < packedData_.size(); i += 4099) packedData_[i] ^= 0x21;
      break;
    case 2:
      packedData_[4] ^= 0x01;
      break;
    case 3: {
      std::vector<uint8_t> other(*data);
      other[other.size() / 2] ^= 0x01;
      std::vector<uint8_t> lie;
      PackPicture(other.data(), other.size(), rows, lie);
      std::copy(packedData_.begin() + 8, packedData_.begin() + 12, lie.begin() + 8);  // the true CRC-32
      packedData_ = std::move(lie);
      break;
    }
    case 5:
      packedData_.insert(packedData_.end(), 100, 0x00);
      break;
    default:
      break;
  }
  return NRK_OK;
}

int16_t CameraModel::DoPack(ByteReader& in, std::vector<uint8_t>& out) {
  const PictureAddress a = DecodeAddress(in);
  const uint32_t total = in.U32();
  if (!in.ok() || !in.atEnd()) return NRK_ERR_PARAM;
  int index = 0;
  const int rc = Locate(a, index);
  if (rc != NRK_OK) return static_cast<int16_t>(rc);
  const StoredPicture& sp = memories_[a.memory].pictures[static_cast<size_t>(index)];
  if (sp.size != total) return NRK_ERR_NO_PICTURE;  // changed since the driver asked
  const std::vector<uint8_t>* packed = nullptr;
  const int16_t p = Packed(sp, packed);
  if (p != NRK_OK) return p;
  ByteWriter w;
  w.U32(hostile.packedLie == 4 ? total + total / 2 + (1u << 20) : static_cast<uint32_t>(packed->size()));
  out = std::move(w.bytes);
  return NRK_OK;
}

int16_t CameraModel::DoReadData(const std::vector<uint8_t>& in, std::vector<Frame>& replies) {
  ReadRequest q;
  const uint8_t lastPart = agreed_ & kCapPackedPictures ? ReadRequest::kPacked : ReadRequest::kThumbnail;
  if (!DecodeReadRequest(in, q) || q.Bytes() == 0 || q.Bytes() > kMaxBurst || q.piece < kMinPiece ||
      q.piece > kMaxPiece || q.part > lastPart)
    return NRK_ERR_PARAM;
  lastPiece_ = q.piece;
  if (!firstPiece_) firstPiece_ = q.piece;
  int index = 0;
  const int rc = Locate(q.address, index);
  if (rc != NRK_OK) return static_cast<int16_t>(rc);
  const StoredPicture& sp = memories_[q.address.memory].pictures[static_cast<size_t>(index)];
  const std::vector<uint8_t>* data = nullptr;
  std::vector<uint8_t> pixels;
  if (q.part == ReadRequest::kNative) {
    data = PictureData(sp);
    if (!data) return NRK_ERR_STORAGE;
  } else if (q.part == ReadRequest::kPacked) {
    const int16_t p = Packed(sp, data);
    if (p != NRK_OK) return p;
    if (data->empty()) return NRK_ERR_PARAM;  // a JPEG picture has no packed form
  } else {
    PictureRecord r;
    const int16_t d = Describe(q.address.memory, index, true, r);
    if (d != NRK_OK) return d;
    pixels = std::move(r.thumbnail);
    data = &pixels;
  }
  // The picture changed since its information was read: refuse rather than mix.
  if (data->size() != q.total) return NRK_ERR_NO_PICTURE;
  for (const auto& range : q.ranges)
    if (range.offset > q.total || range.length > q.total - range.offset) return NRK_ERR_PARAM;
  const uint8_t seq = replies[0].sequence;
  replies.clear();
  for (const auto& range : q.ranges) {
    for (uint32_t at = range.offset; at < range.offset + range.length;) {
      const uint32_t n = std::min<uint32_t>(q.piece, range.offset + range.length - at);
      Frame f;
      f.command = kReadData;
      f.sequence = seq;
      ByteWriter w;
      w.U32(at);
      w.Bytes(data->data() + at, n);
      if (hostile.pieceExtra) w.bytes.resize(w.bytes.size() + static_cast<size_t>(hostile.pieceExtra), 0xEE);
      f.payload = std::move(w.bytes);
      at += n;
      replies.push_back(std::move(f));
    }
  }
  if (replies.empty()) return NRK_ERR_PARAM;
  replies.back().flags = kLast;
  if (q.part != ReadRequest::kThumbnail) bulkBytes_ += q.Bytes();
  return NRK_OK;
}

int16_t CameraModel::DoDelete(ByteReader& in) {
  const PictureAddress a = DecodeAddress(in);
  if (!in.ok()) return NRK_ERR_PARAM;
  int index = 0;
  const int rc = Locate(a, index);
  if (rc != NRK_OK) return static_cast<int16_t>(rc);
  Memory& mem = memories_[a.memory];
  const StoredPicture gone = mem.pictures[static_cast<size_t>(index)];
  mem.pictures.erase(mem.pictures.begin() + index);
  if (!Save()) {
    mem.pictures.insert(mem.pictures.begin() + index, gone);
    return NRK_ERR_STORAGE;
  }
  ::unlink((dir_ + "/pictures/" + gone.file).c_str());
  if (cachedFile_ == gone.file) cachedFile_.clear();
  if (packedFile_ == gone.file) packedFile_.clear();
  thumbJpegs_.erase(gone.file);
  return NRK_OK;
}

int16_t CameraModel::DoTake(ByteReader& in, std::vector<uint8_t>& out) {
  const int m = in.U8() ? 1 : 0;
  if (!in.ok()) return NRK_ERR_PARAM;
  const int16_t rc = CheckMemory(m);
  if (rc != NRK_OK) return rc;
  // A battery too low to shoot is a refusal of the take: the acquire
  // library reports it to the user (the low-battery code itself it shows as nothing).
  if (faults.flatBattery) return NRK_ERR_REFUSED;
  if (faults.memoryFull) return NRK_ERR_MEMORY_FULL;
  Memory& mem = memories_[m];
  int album = 0;
  bool newAlbum = false;
  if (activeAlbum_ > 0) {
    const std::string& name = available_[activeAlbum_ - 1];
    auto it = std::find(mem.albums.begin(), mem.albums.end(), name);
    if (it == mem.albums.end()) {
      if (faults.tooManyAlbums || mem.albums.size() >= kMaxAlbumsPerMemory) return NRK_ERR_TOO_MANY_ALBUMS;
      mem.albums.push_back(name);
      newAlbum = true;
      album = static_cast<int>(mem.albums.size());
    } else {
      album = static_cast<int>(it - mem.albums.begin()) + 1;
    }
  } else if (faults.tooManyAlbums) {
    // Pictures outside any album need no album slot; the fault only bites on albums.
  }
  NrkCameraConfig s;
  std::memcpy(&s, settings_, sizeof s);
  const uint32_t seed = picturesTaken_ + 1;
  const bool flash = s.flash == 1 || (s.flash == 0 && seed % 3 == 0);
  int index = -1;
  int16_t add = AddPicture(m, album, seed, s.quality, flash, &index);
  if (add == NRK_OK && !Save()) {
    mem.pictures.pop_back();
    add = NRK_ERR_STORAGE;
  }
  if (add != NRK_OK) {
    if (newAlbum) mem.albums.pop_back();
    return add;
  }
  PictureRecord r;
  const int16_t d = Describe(m, index, false, r);
  if (d != NRK_OK) return d;
  out = EncodePictureRecord(r);
  return NRK_OK;
}

}  // namespace tamber
