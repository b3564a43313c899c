// The emulated Tamber camera: its memories, albums, pictures, settings and clock,
// kept in a state folder, and its answers to the protocol's commands.
// Pure POSIX C++ (no terminal code), so host tests and benchmarks can run it in-process.
// Its parts: CameraStore.cpp (the state folder, and finding a picture),
// CameraPictures.cpp (making a picture, its record and its packed form),
// CameraCommands.cpp (the dispatch, the lies, and the session, status, settings
// and album commands), PictureCommands.cpp (information, reads, pack, delete,
// take) and CameraRules.h (sizes, capacities and what the camera accepts).
#pragma once
#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "norrik/protocol/Frame.h"
#include "norrik/protocol/Wire.h"

namespace tamber {

// Camera-side conditions a test can ask for.
struct CameraFaults {
  bool noCard = false;         // the card is missing: card commands give "no memory card"
  bool memoryFull = false;     // taking a picture gives "camera memory full"
  bool tooManyAlbums = false;  // taking a picture into an album gives "too many albums"
  uint32_t maxSpeed = 230400;  // the camera refuses faster speeds
  int battery = -1;            // battery gauge step to report (-1: the stored one): 0 full, 1 half, 2 low
  bool flatBattery = false;    // too low to shoot: the gauge shows low and taking a picture is refused
  // The next take or delete runs, and then the cable is pulled as its reply
  // goes out: the reply is lost and the camera waits for a new session.
  bool loseTakeReply = false;
  bool loseDeleteReply = false;
  // What the camera can do beyond the first protocol (0: an older camera, whose
  // hello reply carries no capability word and which knows none of it).
  uint32_t capabilities = norrik::proto::kAllCapabilities;
  int busyMs = 0;              // each write to the camera's memory takes this much longer
  bool strictHello = false;    // an older camera that refuses a hello longer than its own
};

// A camera that lies, for the driver's tests: replies that do not fit what was
// asked or what the camera announced before.
struct HostileFaults {
  int extraNames = 0;          // picture-name replies carry this many names more than there are
  int extraAlbums = 0;         // album tables carry this many albums more than there are
  int thumbWidth = 0;          // picture records give this thumbnail size (0: the true one),
  int thumbHeight = 0;         //   and thumbnail reads send that many pixels
  int foreignCode = 0;         // every command is refused with this code (0: none)
  bool bogusLengths = false;   // counts and sizes inside replies disagree with their payloads
  int pieceExtra = 0;          // burst pieces carry this many bytes more than asked for
  bool emptyRecords = false;   // picture records give a size of 0 bytes
  // JPEG thumbnails that lie: 1 a stream cut short, 2 bytes changed in its
  // entropy-coded data, 3 a sound stream of another size than 80 x 60.
  int thumbJpegLie = 0;
  // Packed pictures that lie: 1 bytes changed inside the deflate stream,
  // 2 another unpacked size in the header, 3 a sound stream of other bytes
  // (its CRC-32 that of the true ones), 4 a packed size larger than any
  // honest one, 5 a packed stream that goes on past its end.
  int packedLie = 0;
  bool Any() const {
    return extraNames || extraAlbums || thumbWidth || thumbHeight || foreignCode || bogusLengths || pieceExtra ||
           thumbJpegLie || packedLie || emptyRecords;
  }
};

struct StoredPicture {
  std::string file;   // under pictures/ in the state folder
  std::string name;   // the name in the camera, e.g. TMB00007.ZPT
  int album = 0;      // index in the memory's album list, 0 none
  uint32_t size = 0;  // bytes of its ZPT data
};

struct Memory {
  std::vector<std::string> albums;       // album 1 is albums[0]
  std::vector<StoredPicture> pictures;   // in the order they were taken
  uint32_t capacity = 0;                 // bytes
  uint32_t Used() const;
};

constexpr int kMaxAlbumsPerMemory = 8;
// As many pictures as one names reply can list: a memory never holds more.
constexpr size_t kMaxPicturesPerMemory = (norrik::proto::kMaxPayload - 2) / 15;
// The battery gauge has three steps; the status LCD page draws row 16 x step of its picture.
constexpr int kBatteryFull = 0, kBatteryLow = 2;

class CameraModel {
 public:
  // The state folder is created with a first set of pictures when it is empty.
  explicit CameraModel(std::string stateDir);
  bool Load(std::string& error);

  CameraFaults faults;
  HostileFaults hostile;

  // Answers one request: replies[0] is filled, and a burst adds its further pieces.
  void Handle(const norrik::proto::Frame& request, std::vector<norrik::proto::Frame>& replies);

  // Photographs (JPEG or PPM files) that pictures taken from now on show, in
  // turn; none: the colour chart.
  void SetPhotographs(std::vector<std::string> files) { photos_ = std::move(files); }

  // Capabilities agreed with the driver at the last hello.
  uint32_t agreed() const { return agreed_; }
  // Milliseconds of work the last request costs beyond its answer's making
  // (busy_ms per write to memory); the line waits that long before answering.
  int TakeWorkMs() { int w = workMs_; workMs_ = 0; return w; }

  // Line speed the camera switches to once its reply to a hello has gone out; 0: none.
  uint32_t TakePendingSpeed() { uint32_t s = pendingSpeed_; pendingSpeed_ = 0; return s; }
  // True once after a take or delete whose reply the lose faults swallow: the
  // line drops that reply and the session.
  bool TakeLostReply() { bool l = replyLost_; replyLost_ = false; return l; }
  // The piece size of the last burst asked for, and of the first since the last hello.
  uint16_t lastPiece() const { return lastPiece_; }
  uint16_t firstPiece() const { return firstPiece_; }
  // Bytes of picture data sent since the model was made (for the cut-line fault).
  uint64_t bulkBytesSent() const { return bulkBytes_; }
  const Memory& memory(int m) const { return memories_[m & 1]; }
  const std::string& stateDir() const { return dir_; }

 private:
  int16_t DoHello(norrik::proto::ByteReader& in, std::vector<uint8_t>& out);
  int16_t DoStatus(std::vector<uint8_t>& out);
  int16_t DoGetConfig(std::vector<uint8_t>& out);
  int16_t DoSetConfig(const std::vector<uint8_t>& in);
  int16_t DoSetActive(norrik::proto::ByteReader& in);
  int16_t DoSetAvailable(const std::vector<uint8_t>& in);
  int16_t DoGetAlbums(norrik::proto::ByteReader& in, std::vector<uint8_t>& out);
  int16_t DoGetNames(norrik::proto::ByteReader& in, std::vector<uint8_t>& out);
  int16_t DoGetInfo(norrik::proto::ByteReader& in, std::vector<uint8_t>& out);
  int16_t DoReadData(const std::vector<uint8_t>& in, std::vector<norrik::proto::Frame>& replies);
  int16_t DoPack(norrik::proto::ByteReader& in, std::vector<uint8_t>& out);
  // The packed form of a stored picture (empty for a JPEG picture), made once.
  int16_t Packed(const StoredPicture& p, const std::vector<uint8_t>*& packed);
  void Lie(uint8_t command, std::vector<uint8_t>& out) const;
  int16_t DoDelete(norrik::proto::ByteReader& in);
  int16_t DoTake(norrik::proto::ByteReader& in, std::vector<uint8_t>& out);

  // Finds a picture: index into memories_[m].pictures, or a negative status.
  int Locate(const norrik::proto::PictureAddress& a, int& index) const;
  int16_t CheckMemory(int m) const;
  int16_t Describe(int m, int index, bool thumbnail, norrik::proto::PictureRecord& r);
  const std::vector<uint8_t>* PictureData(const StoredPicture& p);
  bool Save();
  void Seed();
  bool MakePicture(uint32_t seed, int quality, bool flash, const std::tm& now, const char* name,
                   std::vector<uint8_t>& data) const;
  // Checks a loaded state for consistency and removes what an interrupted write left.
  bool Check(std::string& error);
  // Stores a new picture (made here, or given in made) as the memory's last.
  int16_t AddPicture(int m, int album, uint32_t seed, int quality, bool flash, int* outIndex,
                     std::vector<uint8_t>* made = nullptr);
  std::tm CameraTime() const;

  std::string dir_;
  Memory memories_[2];
  uint8_t settings_[52] = {};
  int64_t clockOffset_ = 0;    // camera time minus host time, seconds
  std::string userName_;
  std::string available_[8];
  int activeAlbum_ = 0;        // 0 none, 1-8 an available name
  uint32_t picturesTaken_ = 0;
  bool cardPresent_ = true;
  int batteryLevel_ = 0;       // gauge step, kBatteryFull to kBatteryLow
  uint32_t pendingSpeed_ = 0;
  bool replyLost_ = false;
  uint64_t bulkBytes_ = 0;
  std::string cachedFile_;
  std::vector<uint8_t> cachedData_;
  std::string packedFile_;
  std::vector<uint8_t> packedData_;
  int packedLie_ = 0;  // the lie packedData_ was made with
  std::map<std::string, std::vector<uint8_t>> thumbJpegs_;  // by picture file
  std::vector<std::string> photos_;
  uint32_t agreed_ = 0;
  int workMs_ = 0;
  uint16_t lastPiece_ = 0, firstPiece_ = 0;
};

// Checks an album name: 1-14 characters of A-Z 0-9 space . / : = > ? _
bool IsValidAlbumName(const std::string& name);

}  // namespace tamber
