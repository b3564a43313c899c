// Norrik, the Tamber camera driver: its 25 functions and the records they
// exchange, with every byte offset the acquire library relies on.
// All functions use the Windows API calling convention, take 32-bit arguments
// and pointers (64-bit pointers in the x86_64 build) and return a signed
// 16-bit status: 0 for success, one of NrkError otherwise.
// Records without pointers have the same layout in every build; records that
// hold pointers have the offsets written beside their fields where pointers
// are 32 bits, and their natural 64-bit layout elsewhere (checked below).
#pragma once
#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define NRKAPI __stdcall
#else
#define NRKAPI
#endif

typedef int16_t NrkStatus;

enum NrkError {
#define NRK_ERROR(name, value, text) name = value,
#include "norrik/NrkErrors.inc"
#undef NRK_ERROR
  NRK_OK = 0
};

enum { NRK_VERSION = 0x0104, NRK_MODEL_TAMBER = 104, NRK_MODE_NO_CAMERA = 0, NRK_MODE_CAMERA = 104 };
enum { NRK_MEMORY_CAMERA = 0, NRK_MEMORY_CARD = 1 };
// Album number that addresses a memory's pictures across all its albums, in the
// order they were taken (the newest is last).
enum { NRK_ALBUM_ANY = -1 };
enum { NRK_ALBUM_NAME_SIZE = 15, NRK_PICTURE_NAME_SIZE = 15, NRK_AVAILABLE_ALBUMS = 8 };
enum { NRK_USER_NAME_SIZE = 33, NRK_ID_BUFFER_SIZE = 33 };
enum { NRK_THUMB_WIDTH = 80, NRK_THUMB_HEIGHT = 60, NRK_OLD_THUMB_WIDTH = 96, NRK_OLD_THUMB_HEIGHT = 64 };
// Progress phases handed to the progress function.
enum { NRK_PROGRESS_START = 0, NRK_PROGRESS_STEP = 1, NRK_PROGRESS_DONE = 2, NRK_PROGRESS_FAILED = 3 };

#ifdef __cplusplus
extern "C" {
#endif

struct NrkSession;  // the driver's own state, reached through the driver block

// 20 bytes. The caller sets the camera model at 4; the driver fills the rest.
typedef struct NrkDriverBlock {
  int32_t version;              // 0: version given to NrkOpenDriver
  int32_t model;                // 4: camera model, 104
  struct NrkSession* session;   // 8: the driver's state while open, else null
  int32_t reserved[2];          // 12
} NrkDriverBlock;

// 28 bytes; first argument of every camera call. Byte copies of it reach the
// same camera, since all state hangs off the driver block.
typedef struct NrkCameraBlock {
  NrkDriverBlock* driver;       // 0
  int32_t port;                 // 4: COM port number; 0 searches COM1 to COM4
  int32_t mode;                 // 8: 104 talk to a camera, 0 work without one
  char* identity;               // 12: 33 bytes; the camera's identification after open
  int32_t reserved[2];          // 16
  int32_t speed;                // 24: line speed in hundreds of bit/s (96 .. 2304)
} NrkCameraBlock;

// 16 bytes: a caller-owned byte buffer.
typedef struct NrkBuffer {
  void* data;                   // 0
  int32_t size;                 // 4
  int32_t reserved[2];          // 8
} NrkBuffer;

// 52 bytes: a picture's sizes, its thumbnail and when it was taken.
typedef struct ThumbnailInfo {
  int16_t number;               // 0: picture number
  int16_t thumbWidth;           // 2
  int16_t thumbHeight;          // 4
  int16_t reserved0;            // 6
  uint8_t* thumbnail;           // 8: caller's buffer, width x height x 3 bytes, bottom-up BGR;
                                //    width and height at 2 and 4 are filled by every call
  int32_t width;                // 12: picture width at the current output window
  int32_t height;               // 16
  int32_t nativeSize;           // 20: bytes of the ZPT data
  int32_t rawSize;              // 24: bytes of the raw camera data
  int32_t cameraType;           // 28: 100, 101 or 104
  int16_t second;               // 32: when the picture was taken
  int16_t minute;               // 34
  int16_t hour;                 // 36
  int16_t day;                  // 38
  int16_t month;                // 40: 0-11
  int16_t year;                 // 42: from 1900
  int16_t memoryType;           // 44: 0 camera memory, 1 card (camera pictures)
  int16_t album;                // 46: album of a camera picture
  int16_t quality;              // 48
  int16_t reserved1;            // 50
} ThumbnailInfo;

// 168 bytes: the picture's shooting attributes.
typedef struct ExtendedInfo {
  int32_t cameraType;           // 0
  int32_t flash;                // 4: non-zero when the flash fired
  int32_t flashMode;            // 8: 0 auto, 1 fill, 2 off
  int32_t quality;              // 12: 0 no compression, 1 best, 2 better, 3 good
  int32_t focusMode;            // 16
  int32_t zoom;                 // 20
  int32_t exposureUs;           // 24
  int16_t aperture;             // 28: tenths of an f-number
  int16_t exposureComp;         // 30: tenths of EV
  int32_t width;                // 32: full picture width
  int32_t height;               // 36
  int32_t reserved[4];          // 40
  double asShot[3];             // 56: white-balance factors as shot
  double daylight[3];           // 80
  double tungsten[3];           // 104
  double fluorescent[3];        // 128
  char name[16];                // 152: the picture's name in the camera
} ExtendedInfo;

// 48 bytes: picture counts.
typedef struct NrkStatus48 {
  int32_t model;                // 0
  int32_t firmware;             // 4
  int32_t picturesTaken;        // 8: pictures taken over the camera's life
  int32_t reserved0[3];         // 12
  int16_t picturesInMemory;     // 24
  int16_t picturesTotal;        // 26: camera memory and card together
  int16_t reserved1[2];         // 28
  int16_t picturesOnCard;       // 32
  int16_t reserved2[7];         // 34
} NrkStatus48;

// 60 bytes: power, card, last pictures, room left and album counts.
typedef struct NrkStatus60 {
  int32_t batteryLevel;         // 0: step of the battery gauge: 0 full, 1 half, 2 low
  int32_t gaugeHidden;          // 4: non-zero when the gauge is not shown (mains power)
  int32_t cardInUse;            // 8
  int32_t cardPresent;          // 12
  int32_t reserved0;            // 16
  int16_t reserved1;            // 20
  int16_t lastInMemory;         // 22: number of the last picture in camera memory
  int16_t roomInMemory[4];      // 24: pictures that still fit, quality 0-3
  int16_t albumsInMemory;       // 32
  int16_t lastOnCard;           // 34
  int16_t roomOnCard[4];        // 36
  int16_t albumsOnCard;         // 44
  int16_t reserved2;            // 46
  int32_t freeBytesMemory;      // 48
  int32_t freeBytesCard;        // 52
  int32_t reserved3;            // 56
} NrkStatus60;

// 24 bytes: the camera clock and the user name.
typedef struct NrkClockConfig {
  int16_t clock[9];             // 0: seconds, minutes, hours, day 1-31, month 0-11,
                                //    years since 1900, weekday, day of year, DST flag
  int16_t reserved;             // 18
  char* userName;               // 20: 33 bytes
} NrkClockConfig;

enum { NRK_CLK_SEC, NRK_CLK_MIN, NRK_CLK_HOUR, NRK_CLK_DAY, NRK_CLK_MONTH, NRK_CLK_YEAR,
       NRK_CLK_WEEKDAY, NRK_CLK_YEARDAY, NRK_CLK_DST };

// 52 bytes: the camera's settings.
typedef struct NrkCameraConfig {
  int16_t powerSaveTimeout;     // 0: seconds, 60 or 120
  int16_t lcdSleepTimeout;      // 2: seconds, 60 or 120
  int32_t selfTimer;            // 4: 0 off, 1 on
  int32_t flash;                // 8: 0 auto, 1 fill, 2 off
  int32_t quality;              // 12: 0-3
  int32_t zoom;                 // 16: 0-6, 7 macro position
  int32_t manualExposure;       // 20
  int32_t exposureUs;           // 24
  int16_t reserved;             // 28
  int16_t exposureComp;         // 30: tenths of EV, -20 .. 20
  int32_t focusMode;            // 32: 0 multi-spot, 1 single spot, 2 macro
  int32_t dateDisplay;          // 36: 0 dd/mm/yy, 1 mm/dd/yy, 2 yy/mm/dd
  int32_t timeDisplay;          // 40: 0 12 hour, 1 24 hour
  int32_t macroUnit;            // 44: 0 cm, 1 inches
  int32_t defaultFlash;         // 48: 0 auto, 1 fill, 2 off
} NrkCameraConfig;

// 112 bytes: how pictures are decoded.
typedef struct ImageProcessingRecord {
  int32_t one;                  // 0: always 1
  int32_t rotation;             // 4: quarter turns 0-3
  int32_t colour;               // 8: 1 24-bit colour, 0 8-bit grey
  int32_t zero;                 // 12: always 0
  int32_t whiteBalance;         // 16: 0 auto, 1 daylight, 2 tungsten, 3 fluorescent, 4 none, 5 custom
  int32_t reserved;             // 20
  double factors[3];            // 24: red, green, blue (custom mode)
  double redX, redY, grnX, grnY, bluX, bluY;  // 48: monitor phosphor chromaticities
  double gamma;                 // 96: CRTGamma
  double whiteTemp;             // 104: WhiteTemp, kelvin
} ImageProcessingRecord;

// 16 bytes: the output window; later full pictures come at its width.
typedef struct NrkOutputWindow {
  int16_t left;                 // 0
  int16_t top;                  // 2
  int16_t width;                // 4: 1280, 960, 640 or 320
  int16_t height;               // 6: three quarters of the width
  int32_t reserved[2];          // 8
} NrkOutputWindow;

// 20 bytes: one entry of an album table; entry 0 holds the pictures in no album.
typedef struct NrkAlbumEntry {
  char name[16];                // 0
  int32_t count;                // 16: pictures in the album
} NrkAlbumEntry;

// Picture-name tables and the available-album list are arrays of these.
typedef char NrkName15[15];

// Progress function: (phase 0-3, percent, part 0 fetch / 1 processing, operation
// kind from the hook) -> non-zero to go on, 0 to cancel.
typedef int32_t(NRKAPI* NrkProgressFn)(int32_t phase, int32_t percent, int32_t part, int32_t kind);

typedef struct NrkProgressHook {
  NrkProgressFn function;       // 0
  int32_t kind;                 // 4: the caller's operation kind, passed back
} NrkProgressHook;

// The 24 functions.
NrkStatus NRKAPI NrkOpenDriver(int16_t* version, NrkDriverBlock* driver);
NrkStatus NRKAPI NrkCloseDriver(NrkDriverBlock* driver);
NrkStatus NRKAPI NrkOpenCamera(NrkCameraBlock* camera);
NrkStatus NRKAPI NrkCloseCamera(NrkCameraBlock* camera);
NrkStatus NRKAPI NrkGetStatus(NrkCameraBlock* camera, NrkStatus48* status48, NrkStatus60* status60);
NrkStatus NRKAPI NrkGetConfig(NrkCameraBlock* camera, NrkClockConfig* clock, NrkCameraConfig* config);
NrkStatus NRKAPI NrkSetConfig(NrkCameraBlock* camera, NrkClockConfig* clock, NrkCameraConfig* config);
NrkStatus NRKAPI NrkGetImageProcessing(NrkCameraBlock* camera, ImageProcessingRecord* record);
NrkStatus NRKAPI NrkSetImageProcessing(NrkCameraBlock* camera, ImageProcessingRecord* record);
NrkStatus NRKAPI NrkGetOutputWindow(NrkCameraBlock* camera, NrkOutputWindow* window);
NrkStatus NRKAPI NrkSetOutputWindow(NrkCameraBlock* camera, NrkOutputWindow* window);
NrkStatus NRKAPI NrkAlbumSetActive(NrkCameraBlock* camera, int32_t album);
NrkStatus NRKAPI NrkAlbumGetAvailable(NrkCameraBlock* camera, char* names);  // 8 x 15 bytes
NrkStatus NRKAPI NrkAlbumSetAvailable(NrkCameraBlock* camera, char* names);  // 8 x 15 bytes
NrkStatus NRKAPI NrkAlbumGetAllName(NrkCameraBlock* camera, int32_t memory, NrkAlbumEntry* table);
NrkStatus NRKAPI NrkAlbumGetPictureName(NrkCameraBlock* camera, int32_t memory, int32_t album,
                                        char* names);  // count x 15 bytes; may be null when count is 0
NrkStatus NRKAPI NrkGetCameraPictInfo(NrkCameraBlock* camera, int32_t memory, int32_t album,
                                      int32_t picture, int32_t thumbnail, ThumbnailInfo* info,
                                      ExtendedInfo* extended);
NrkStatus NRKAPI NrkGetCameraPicture(NrkCameraBlock* camera, int32_t memory, int32_t album,
                                     ThumbnailInfo* info, NrkBuffer* raw, NrkBuffer* output,
                                     NrkProgressHook* hook);
NrkStatus NRKAPI NrkGetNativePicture(NrkCameraBlock* camera, int32_t memory, int32_t album,
                                     ThumbnailInfo* info, NrkBuffer* native, NrkProgressHook* hook);
NrkStatus NRKAPI NrkDeletePicture(NrkCameraBlock* camera, int32_t memory, int32_t album, int32_t picture);
NrkStatus NRKAPI NrkTakePicture(NrkCameraBlock* camera, int32_t card, int32_t reserved,
                                ThumbnailInfo* info, ExtendedInfo* extended);
NrkStatus NRKAPI NrkGetNativeCameraType(NrkCameraBlock* camera, NrkBuffer* native, int32_t* type);
NrkStatus NRKAPI NrkGetNativePictInfo(NrkCameraBlock* camera, NrkBuffer* native, int32_t thumbnail,
                                      ThumbnailInfo* info, ExtendedInfo* extended);
NrkStatus NRKAPI NrkProcNativePicture(NrkCameraBlock* camera, ThumbnailInfo* info, NrkBuffer* native,
                                      NrkBuffer* output, NrkProgressHook* hook);

// Beside the 24: which serial ports the system has and can open. available[0]
// (the search) is set to 1, and available[n] to 1 for each COMn of the system
// (n below count) that opens; the others are cleared.
NrkStatus NRKAPI NrkProbePorts(uint8_t* available, int32_t count);

#ifdef __cplusplus
}  // extern "C"

#define NRK_CHECK(type, field, offset) static_assert(offsetof(type, field) == (offset), #type "." #field)
static_assert(sizeof(NrkStatus48) == 48 && sizeof(NrkStatus60) == 60, "status records");
static_assert(sizeof(NrkCameraConfig) == 52 && sizeof(ImageProcessingRecord) == 112, "records");
static_assert(sizeof(ExtendedInfo) == 168 && sizeof(NrkOutputWindow) == 16, "records");
static_assert(sizeof(NrkAlbumEntry) == 20 && sizeof(NrkName15) == 15, "tables");
// Every offset another module reads, record by record.
NRK_CHECK(NrkStatus48, picturesInMemory, 24);
NRK_CHECK(NrkStatus48, picturesTotal, 26);
NRK_CHECK(NrkStatus48, picturesOnCard, 32);
NRK_CHECK(NrkStatus60, batteryLevel, 0);
NRK_CHECK(NrkStatus60, gaugeHidden, 4);
NRK_CHECK(NrkStatus60, cardInUse, 8);
NRK_CHECK(NrkStatus60, lastInMemory, 22);
NRK_CHECK(NrkStatus60, roomInMemory, 24);
NRK_CHECK(NrkStatus60, albumsInMemory, 32);
NRK_CHECK(NrkStatus60, lastOnCard, 34);
NRK_CHECK(NrkStatus60, roomOnCard, 36);
NRK_CHECK(NrkStatus60, albumsOnCard, 44);
NRK_CHECK(NrkCameraConfig, powerSaveTimeout, 0);
NRK_CHECK(NrkCameraConfig, lcdSleepTimeout, 2);
NRK_CHECK(NrkCameraConfig, selfTimer, 4);
NRK_CHECK(NrkCameraConfig, flash, 8);
NRK_CHECK(NrkCameraConfig, quality, 12);
NRK_CHECK(NrkCameraConfig, zoom, 16);
NRK_CHECK(NrkCameraConfig, manualExposure, 20);
NRK_CHECK(NrkCameraConfig, exposureUs, 24);
NRK_CHECK(NrkCameraConfig, exposureComp, 30);
NRK_CHECK(NrkCameraConfig, focusMode, 32);
NRK_CHECK(NrkCameraConfig, dateDisplay, 36);
NRK_CHECK(NrkCameraConfig, timeDisplay, 40);
NRK_CHECK(NrkCameraConfig, macroUnit, 44);
NRK_CHECK(NrkCameraConfig, defaultFlash, 48);
NRK_CHECK(NrkClockConfig, clock, 0);
NRK_CHECK(ImageProcessingRecord, one, 0);
NRK_CHECK(ImageProcessingRecord, rotation, 4);
NRK_CHECK(ImageProcessingRecord, colour, 8);
NRK_CHECK(ImageProcessingRecord, zero, 12);
NRK_CHECK(ImageProcessingRecord, whiteBalance, 16);
NRK_CHECK(ImageProcessingRecord, factors, 24);
NRK_CHECK(ImageProcessingRecord, redX, 48);
NRK_CHECK(ImageProcessingRecord, redY, 56);
NRK_CHECK(ImageProcessingRecord, grnX, 64);
NRK_CHECK(ImageProcessingRecord, grnY, 72);
NRK_CHECK(ImageProcessingRecord, bluX, 80);
NRK_CHECK(ImageProcessingRecord, bluY, 88);
NRK_CHECK(ImageProcessingRecord, gamma, 96);
NRK_CHECK(ImageProcessingRecord, whiteTemp, 104);
NRK_CHECK(ExtendedInfo, flash, 4);
NRK_CHECK(ExtendedInfo, quality, 12);
NRK_CHECK(ExtendedInfo, exposureUs, 24);
NRK_CHECK(ExtendedInfo, aperture, 28);
NRK_CHECK(ExtendedInfo, asShot, 56);
NRK_CHECK(ExtendedInfo, daylight, 80);
NRK_CHECK(ExtendedInfo, tungsten, 104);
NRK_CHECK(ExtendedInfo, fluorescent, 128);
NRK_CHECK(ExtendedInfo, name, 152);
NRK_CHECK(NrkOutputWindow, width, 4);
NRK_CHECK(NrkAlbumEntry, count, 16);
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(NrkDriverBlock) == 20 && sizeof(NrkCameraBlock) == 28, "blocks");
static_assert(sizeof(NrkBuffer) == 16 && sizeof(ThumbnailInfo) == 52, "records");
static_assert(sizeof(NrkClockConfig) == 24 && sizeof(NrkProgressHook) == 8, "records");
NRK_CHECK(NrkDriverBlock, model, 4);
NRK_CHECK(NrkCameraBlock, driver, 0);
NRK_CHECK(NrkBuffer, data, 0);
NRK_CHECK(NrkBuffer, size, 4);
NRK_CHECK(ThumbnailInfo, number, 0);
NRK_CHECK(NrkCameraBlock, port, 4);
NRK_CHECK(NrkCameraBlock, mode, 8);
NRK_CHECK(NrkCameraBlock, identity, 12);
NRK_CHECK(NrkCameraBlock, speed, 24);
NRK_CHECK(ThumbnailInfo, thumbWidth, 2);
NRK_CHECK(ThumbnailInfo, thumbHeight, 4);
NRK_CHECK(ThumbnailInfo, thumbnail, 8);
NRK_CHECK(ThumbnailInfo, width, 12);
NRK_CHECK(ThumbnailInfo, height, 16);
NRK_CHECK(ThumbnailInfo, nativeSize, 20);
NRK_CHECK(ThumbnailInfo, rawSize, 24);
NRK_CHECK(ThumbnailInfo, cameraType, 28);
NRK_CHECK(ThumbnailInfo, second, 32);
NRK_CHECK(ThumbnailInfo, minute, 34);
NRK_CHECK(ThumbnailInfo, hour, 36);
NRK_CHECK(ThumbnailInfo, day, 38);
NRK_CHECK(ThumbnailInfo, month, 40);
NRK_CHECK(ThumbnailInfo, year, 42);
NRK_CHECK(NrkClockConfig, userName, 20);
NRK_CHECK(NrkProgressHook, kind, 4);
#elif UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
// With 64-bit pointers (the x86_64 modules, and the native build) the records
// that hold pointers take their natural layout; only our own modules share them.
static_assert(sizeof(NrkDriverBlock) == 24 && sizeof(NrkCameraBlock) == 40, "blocks");
static_assert(sizeof(NrkBuffer) == 24 && sizeof(ThumbnailInfo) == 56, "records");
static_assert(sizeof(NrkClockConfig) == 32 && sizeof(NrkProgressHook) == 16, "records");
NRK_CHECK(NrkCameraBlock, identity, 16);
NRK_CHECK(NrkCameraBlock, speed, 32);
NRK_CHECK(ThumbnailInfo, width, 16);
NRK_CHECK(ThumbnailInfo, cameraType, 32);
NRK_CHECK(NrkClockConfig, userName, 24);
#endif
#undef NRK_CHECK
#endif  // __cplusplus
