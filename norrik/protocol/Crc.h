// Checksums of the camera protocol: CRC-8 over a frame header, CRC-32 over a frame.
#pragma once
#include <cstddef>
#include <cstdint>

namespace norrik::proto {

// CRC-8, polynomial 0x07, initial value 0.
uint8_t Crc8(const uint8_t* data, size_t size);
// CRC-32 (IEEE 802.3, reflected, as zlib computes it); chain by passing the last result.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t previous = 0);

}  // namespace norrik::proto
