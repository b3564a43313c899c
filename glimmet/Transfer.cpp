// The image transfer operations of the data source: image information and
// layout, transfer setups, native, memory and file transfers, pending
// transfers and the palette.
#include <algorithm>
#include <cstring>
#include <new>

#include "AcquireLink.h"
#include "common/ByteOrder.h"
#include "DataSource.h"
#include "Memory.h"
#include "transfer/ImageFiles.h"
#include "transfer/Strips.h"

namespace glimmet {

// A buffered memory transfer under way (the bitmap stays locked between strips).
struct MemoryTransferState {
  uint32_t rowBytes = 0;
  uint32_t columns = 0;
  uint32_t rowsDone = 0;
  uint32_t readOffset = 40;
  uint32_t bytesLeft = 0;
  int16_t bitsPerPixel = 24;
  HGLOBAL image = nullptr;
  uint8_t* address = nullptr;
  uint32_t height = 0;
};

namespace {

constexpr char kDefaultFile[] = "TWAIN.TMP";

// The file formats a session writes: BMP for every caller, and TIFF, JPEG and
// PNG as well for a TWAIN 2 caller.
bool IsOfferedFormat(bool twain2, uint32_t format) {
  return format == TWFF_BMP || (twain2 && (format == TWFF_TIFF || format == TWFF_JFIF || format == TWFF_PNG));
}

// Writes `size` bytes to an open file in chunks of at most 64512 bytes; false
// at the first short write.
bool WriteChunks(HFILE file, const uint8_t* data, uint64_t size) {
  for (uint64_t at = 0; at < size;) {
    UINT chunk = UINT(std::min<uint64_t>(64512, size - at));
    if (_lwrite(file, reinterpret_cast<LPCCH>(data + at), chunk) != chunk) return false;
    at += chunk;
  }
  return true;
}
constexpr uint32_t kHeaderSize = 40;

using byteorder::LoadLe16;
using byteorder::LoadLe32;

}  // namespace

void CDataSource::EndMemoryTransfer() {
  if (!memoryTransfer_) return;
  if (memoryTransfer_->image) {
    GlobalUnlock(memoryTransfer_->image);
    GlobalFree(memoryTransfer_->image);
  }
  delete memoryTransfer_;
  memoryTransfer_ = nullptr;
}

// DG_IMAGE / DAT_IMAGEINFO / MSG_GET
// Called by the application before a transfer: the current picture's format.
Result CDataSource::ImageInfo(const Operation& op) {
  if (!IsWritable(op.data, sizeof(TW_IMAGEINFO))) return Result::Fail(TWCC_BADVALUE);
  if (link_) link_->GetImageInfo(*static_cast<TW_IMAGEINFO*>(op.data));
  return Result::Ok();
}

// DG_IMAGE / DAT_IMAGELAYOUT / MSG_GET, MSG_GETDEFAULT, MSG_SET, MSG_RESET
// Called by the application: the frame is the whole picture and cannot be set.
Result CDataSource::ImageLayout(const Operation& op) {
  auto* layout = static_cast<TW_IMAGELAYOUT*>(op.data);
  if (op.msg == MSG_GET || op.msg == MSG_GETDEFAULT) {
    if (!IsWritable(layout, sizeof(TW_IMAGELAYOUT))) return Result::Fail(TWCC_BADVALUE);
    layout->DocumentNumber = op.msg == MSG_GET ? 1 : 0;
    if (link_) {
      link_->GetLayout(*layout);
    } else {
      layout->Frame = {};
      layout->DocumentNumber = layout->PageNumber = layout->FrameNumber = 1;
    }
    return Result::Ok();
  }
  if (!IsReadable(layout, sizeof(TW_IMAGELAYOUT))) return Result::Fail(TWCC_BADVALUE);
  if (!link_) return op.msg == MSG_SET ? Result::CheckStatus() : Result::Ok();
  return link_->SetLayout(op.msg == MSG_SET ? layout : nullptr);
}

// DG_CONTROL / DAT_SETUPMEMXFER / MSG_GET
// Called by the application to size its buffers: one row to the whole picture.
Result CDataSource::SetupMemXfer(const Operation& op) {
  if (!IsWritable(op.data, sizeof(TW_SETUPMEMXFER))) return Result::Fail(TWCC_BADVALUE);
  TW_IMAGEINFO info{};
  info.ImageWidth = 1280, info.ImageLength = 960, info.BitsPerPixel = 24;
  if (link_) link_->GetImageInfo(info);
  auto* setup = static_cast<TW_SETUPMEMXFER*>(op.data);
  uint32_t row = RowBytes(uint32_t(info.ImageWidth), uint32_t(info.BitsPerPixel));
  setup->MinBufSize = row;
  setup->MaxBufSize = setup->Preferred = row * uint32_t(info.ImageLength);
  return Result::Ok();
}

// DG_CONTROL / DAT_SETUPFILEXFER / MSG_GET, MSG_GETDEFAULT, MSG_SET, MSG_RESET
// Called by the application to name the file of a file transfer (BMP only).
Result CDataSource::SetupFileXfer(const Operation& op) {
  auto* setup = static_cast<TW_SETUPFILEXFER*>(op.data);
  if (op.msg == MSG_SET) {
    if (!IsReadable(setup, sizeof(TW_SETUPFILEXFER))) return Result::Fail(TWCC_BADVALUE);
    if (!std::memchr(setup->FileName, 0, sizeof setup->FileName) || !IsOfferedFormat(IsTwain2Session(), setup->Format))
      return Result::Fail(TWCC_BADVALUE);
    OFSTRUCT parsed{};
    parsed.cBytes = sizeof parsed;
    if (OpenFile(setup->FileName, &parsed, OF_PARSE) == HFILE_ERROR) return Result::Fail(TWCC_BADVALUE);
    auto* copy = new (std::nothrow) TW_SETUPFILEXFER;
    if (!copy) return Result::CheckStatus();
    std::memcpy(copy, setup, sizeof *copy);
    delete fileSetup_;
    fileSetup_ = copy;
    return Result::Ok();
  }
  if (!IsWritable(setup, sizeof(TW_SETUPFILEXFER))) return Result::Fail(TWCC_BADVALUE);
  if (op.msg == MSG_GET && fileSetup_) {
    std::memcpy(setup, fileSetup_, sizeof *setup);
    return Result::Ok();
  }
  if (op.msg == MSG_RESET) {
    delete fileSetup_;
    fileSetup_ = nullptr;
  }
  std::memset(setup->FileName, 0, sizeof setup->FileName);
  std::strcpy(setup->FileName, kDefaultFile);
  setup->Format = TWFF_BMP;
  if (capabilities_)
    if (auto format = capabilities_->DefaultValue(ICAP_IMAGEFILEFORMAT)) setup->Format = TW_UINT16(format->number);
  // A TWAIN 2 caller that has not named a file reads the format it negotiated.
  if (op.msg == MSG_GET && IsTwain2Session()) setup->Format = TW_UINT16(NegotiatedFileFormat());
  return Result::Ok();
}

// The format of a file transfer without a file named: the current value of
// ICAP_IMAGEFILEFORMAT where a TWAIN 2 caller negotiated it, else BMP.
uint32_t CDataSource::NegotiatedFileFormat() {
  if (!IsTwain2Session() || !capabilities_) return TWFF_BMP;
  auto format = capabilities_->CurrentValue(ICAP_IMAGEFILEFORMAT);
  return format && IsOfferedFormat(true, uint32_t(format->number)) ? uint32_t(format->number) : TWFF_BMP;
}

// DG_IMAGE / DAT_IMAGENATIVEXFER / MSG_GET
// Called by the application: hands over the picture as a packed bitmap it then owns.
Result CDataSource::ImageNativeXfer(const Operation& op) {
  // The application's handle variable: a TW_HANDLE, 4 bytes in 32-bit code
  // (TWAIN 1.x's TW_UINT32), 8 in 64-bit code.
  if (!IsWritable(op.data, sizeof(TW_HANDLE))) return Result::Fail(TWCC_BADVALUE);
  if (!link_) return Result::Fail(TWCC_SEQERROR);
  HGLOBAL image = nullptr;
  Result r = link_->FetchImage(&image);
  if (r.rc != TWRC_XFERDONE) return CameraFailure(r);
  TW_HANDLE given = image;
  if (HasManagerMemory()) {
    // The application frees the bitmap with the source manager's functions:
    // it travels in a block of theirs.
    given = nullptr;
    const SIZE_T size = GlobalSize(image);
    const void* from = GlobalLock(image);
    if (from && size <= 0xffffffffu) given = AllocHandle(TW_UINT32(size));
    void* to = given ? LockHandle(given) : nullptr;
    if (to) {
      std::memcpy(to, from, size);
      UnlockHandle(given);
    } else if (given) {
      FreeHandle(given);
      given = nullptr;
    }
    if (from) GlobalUnlock(image);
    GlobalFree(image);
    if (!given) return Result::Fail(TWCC_LOWMEMORY);
  }
  // Whole: a 64-bit application's variable has no upper half to leave alone.
  std::memcpy(op.data, &given, sizeof given);
  return r;
}

// DG_IMAGE / DAT_IMAGEMEMXFER / MSG_GET
// Called by the application once per strip: whole rows, top row first, R, G, B.
Result CDataSource::ImageMemXfer(const Operation& op) {
  auto* xfer = static_cast<TW_IMAGEMEMXFER*>(op.data);
  if (!IsWritable(xfer, sizeof(TW_IMAGEMEMXFER)) || !IsReadable(&xfer->Memory, sizeof(TW_MEMORY)))
    return Result::Fail(TWCC_BADVALUE);
  const uint32_t length = xfer->Memory.Length;
  // A TWAIN 2 caller may hand a handle instead of a pointer: it is locked for this strip.
  const bool handle = IsTwain2Session() && (xfer->Memory.Flags & TWMF_HANDLE);
  auto* dst = static_cast<uint8_t*>(handle ? LockHandle(xfer->Memory.TheMem) : xfer->Memory.TheMem);
  struct Unlock {
    CDataSource* source;
    TW_HANDLE h;
    ~Unlock() {
      if (h) source->UnlockHandle(h);
    }
  } unlock{this, handle && dst ? xfer->Memory.TheMem : nullptr};
  if (!IsWritable(dst, length)) return Result::Fail(TWCC_BADVALUE);
  if (!link_) return Result::Fail(TWCC_SEQERROR);

  if (!memoryTransfer_) {
    TW_IMAGEINFO info{};
    link_->GetImageInfo(info);
    const uint32_t width = uint32_t(info.ImageWidth), height = uint32_t(info.ImageLength);
    const uint32_t row = RowBytes(width, uint32_t(info.BitsPerPixel));
    if (length < row) return Result::Fail(TWCC_BADVALUE);
    auto* state = new (std::nothrow) MemoryTransferState;
    if (!state) return Result::CheckStatus();
    Result r = link_->FetchImage(&state->image);
    if (r.rc != TWRC_XFERDONE) {
      delete state;
      return CameraFailure(r);
    }
    state->address = static_cast<uint8_t*>(GlobalLock(state->image));
    // The bitmap must hold the header and every row the image information promised.
    if (!state->address || GlobalSize(state->image) < kHeaderSize + uint64_t(row) * height) {
      if (state->address) GlobalUnlock(state->image);
      GlobalFree(state->image);
      delete state;
      return Result::Fail(TWCC_OPERATIONERROR);
    }
    state->readOffset = kHeaderSize;
    state->bitsPerPixel = info.BitsPerPixel;
    state->rowBytes = row;
    state->bytesLeft = row * height;
    state->columns = width;
    state->height = height;
    state->rowsDone = 0;
    memoryTransfer_ = state;
    xfer->YOffset = 0;
  } else {
    if (memoryTransfer_->rowBytes > length) return Result::Fail(TWCC_BADVALUE);
    xfer->YOffset = memoryTransfer_->rowsDone;
  }

  MemoryTransferState& s = *memoryTransfer_;
  xfer->Compression = TWCP_NONE;
  xfer->XOffset = 0;
  xfer->BytesPerRow = s.rowBytes;
  xfer->Columns = s.columns;
  uint32_t rows = length / s.rowBytes;
  uint32_t written = std::min(rows * s.rowBytes, s.bytesLeft);
  rows = written / s.rowBytes;
  xfer->Rows = rows;
  xfer->BytesWritten = written;
  CopyStripRows(s.address + kHeaderSize, s.rowBytes, s.columns, s.height, s.rowsDone, rows, dst);
  s.readOffset += written;
  s.rowsDone += rows;
  s.bytesLeft -= written;
  if (s.bytesLeft == 0) {
    EndMemoryTransfer();
    return Result::Return(TWRC_XFERDONE);
  }
  return Result::Ok();
}

// DG_IMAGE / DAT_IMAGEFILEXFER / MSG_GET
// Called by the application: writes the picture to the named file, as a BMP
// file or in the format a TWAIN 2 caller asked for.
Result CDataSource::ImageFileXfer(const Operation&) {
  if (!link_) return Result::Fail(TWCC_OPERATIONERROR);
  // A file named in an earlier session of a TWAIN 2 caller is written as BMP for a 1.x one.
  const uint32_t named = fileSetup_ ? fileSetup_->Format : NegotiatedFileFormat();
  const uint32_t format = IsOfferedFormat(IsTwain2Session(), named) ? named : TWFF_BMP;
  const char* name = fileSetup_ ? fileSetup_->FileName : kDefaultFile;
  TW_IMAGEINFO info{};
  link_->GetImageInfo(info);
  HGLOBAL image = nullptr;
  Result r = link_->FetchImage(&image);
  if (r.rc != TWRC_XFERDONE)
    return r.failed() ? CameraFailure(Result::Fail(TWCC_OPERATIONERROR)) : Result::Fail(TWCC_OPERATIONERROR);
  auto* bitmap = static_cast<uint8_t*>(GlobalLock(image));
  SIZE_T blockSize = GlobalSize(image);
  if (!bitmap || blockSize < kHeaderSize) {
    if (bitmap) GlobalUnlock(image);
    GlobalFree(image);
    return Result::CheckStatus();
  }
  if (format != TWFF_BMP) {
    Result written = WriteEncodedFile(format, bitmap, blockSize, name, info);
    GlobalUnlock(image);
    GlobalFree(image);
    return written;
  }
  uint32_t sizeImage = LoadLe32(bitmap + 20), colours = LoadLe32(bitmap + 32);
  if (sizeImage == 0) {
    int32_t height = int32_t(LoadLe32(bitmap + 8));
    sizeImage = RowBytes(LoadLe32(bitmap + 4), LoadLe16(bitmap + 14)) * uint32_t(height < 0 ? -height : height);
  }
  BmpFileHeader header = MakeBmpFileHeader(sizeImage, colours);
  uint64_t body = uint64_t(header.fileSize) - sizeof header.bytes;
  Result result = Result::Return(TWRC_XFERDONE);
  OFSTRUCT of{};
  of.cBytes = sizeof of;
  HFILE file = OpenFile(name, &of, OF_CREATE | OF_WRITE);
  if (file == HFILE_ERROR) {
    result = Result::Fail(TWCC_OPERATIONERROR);
  } else {
    if (body > blockSize || !WriteChunks(file, header.bytes, sizeof header.bytes) || !WriteChunks(file, bitmap, body))
      result = Result::Fail(TWCC_OPERATIONERROR);
    _lclose(file);
  }
  GlobalUnlock(image);
  GlobalFree(image);
  return result;
}

// The picture encoded whole first, so that a picture that cannot be encoded
// leaves no file behind; then written as a BMP file is, with its failures.
Result CDataSource::WriteEncodedFile(uint32_t format, const uint8_t* bitmap, size_t blockSize, const char* name,
                                     const TW_IMAGEINFO& info) {
  DibPicture picture;
  if (!ParseDib(bitmap, blockSize, &picture)) return Result::Fail(TWCC_OPERATIONERROR);
  const uint32_t dpi = info.XResolution.Whole > 0 ? uint32_t(info.XResolution.Whole) : 120;
  std::vector<uint8_t> bytes;
  bool encoded = false;
  if (format == TWFF_TIFF) {
    encoded = EncodeTiff(picture, dpi, &bytes);
  } else if (format == TWFF_PNG) {
    encoded = EncodePng(picture, dpi, &bytes);
  } else if (format == TWFF_JFIF) {
    int quality = 0;
    if (capabilities_)
      if (auto value = capabilities_->CurrentValue(ICAP_JPEGQUALITY)) quality = JpegQualityFromCapability(int32_t(value->number));
    encoded = EncodeJpeg(picture, dpi, quality > 0 ? quality : JpegQualityFromCapability(TWJQ_HIGH), &bytes);
  }
  if (!encoded) return Result::Fail(TWCC_OPERATIONERROR);
  OFSTRUCT of{};
  of.cBytes = sizeof of;
  HFILE file = OpenFile(name, &of, OF_CREATE | OF_WRITE);
  if (file == HFILE_ERROR) return Result::Fail(TWCC_OPERATIONERROR);
  const bool whole = WriteChunks(file, bytes.data(), bytes.size());
  _lclose(file);
  return whole ? Result::Return(TWRC_XFERDONE) : Result::Fail(TWCC_OPERATIONERROR);
}

// DG_CONTROL / DAT_PENDINGXFERS / MSG_GET, MSG_ENDXFER, MSG_RESET
// Called by the application: how many pictures are left, and the end of each transfer.
Result CDataSource::PendingXfers(const Operation& op) {
  if (!IsWritable(op.data, sizeof(TW_PENDINGXFERS))) return Result::Fail(TWCC_BADVALUE);
  auto* pending = static_cast<TW_PENDINGXFERS*>(op.data);
  switch (op.msg) {
    case MSG_GET:
      pending->Count = TW_UINT16(link_ ? link_->PendingCount() : 0);
      return Result::Ok();
    case MSG_ENDXFER: {
      EndMemoryTransfer();
      bool closeRequest = false;
      uint32_t left = link_ ? link_->EndTransfer(&closeRequest) : 0;
      pending->Count = TW_UINT16(std::min<uint32_t>(left, 0xffff));
      state_ = left > 0 ? TransferReady : Enabled;
      if (link_) link_->RefreshPictureCapabilities(capabilities_.get());
      // Asked last, with the state settled: a source manager may call the
      // application back at once, and it may disable and close the source
      // from there. A refusal releases the connection. Nothing after it.
      if (closeRequest) Notify(1, nullptr);
      return Result::Ok();
    }
    case MSG_RESET: {
      Result r = link_ ? link_->ResetPending() : Result::Fail(TWCC_SEQERROR);
      return r.failed() ? Result::Library(r.cc) : r;
    }
  }
  return Result::Fail(TWCC_BADVALUE);
}

// DG_IMAGE / DAT_PALETTE8 / MSG_GET (GETDEFAULT, SET and RESET are refused)
// Called by the application: the pictures are 24-bit RGB and have no palette.
Result CDataSource::Palette8(const Operation& op) {
  if (op.msg != MSG_GET) return Result::Fail(TWCC_BADPROTOCOL);
  auto* palette = static_cast<TW_PALETTE8*>(op.data);
  if (!IsWritable(palette, sizeof(TW_PALETTE8))) return Result::Fail(TWCC_BADVALUE);
  TW_INT16 type = 0;
  if (!link_ || !link_->GetImageType(&type).ok()) {
    palette->NumColors = 0;
    return Result::Fail(TWCC_SEQERROR);
  }
  palette->PaletteType = 0;  // TWPA_RGB
  uint8_t red[256], green[256], blue[256];
  if (!link_->GetPalette(palette, red, green, blue).ok()) {
    palette->NumColors = 0;
    return Result::Fail(TWCC_SEQERROR);
  }
  palette->NumColors = 256;
  for (int i = 0; i < 256; ++i) palette->Colors[i] = {TW_UINT8(i), red[i], green[i], blue[i]};
  return Result::Ok();
}

}  // namespace glimmet
