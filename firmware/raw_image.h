#pragma once

#include <cstddef>
#include <cstdint>

class ImageBuilder;
class LoadReport;

// A raw binary image, read where it lies in the first slice (head_size bytes at head):
// byte k for address k, anything past FIRMWARE_BUFFER_SIZE cut off (such a file reaches
// far beyond the window anyway). Refuses, through the report, text that is no image and
// an image whose send range, 0x1000 to its last byte, is not inside the window; otherwise
// the builder takes the send range and the answer is true.
bool ReadRawImage(const unsigned char* head, size_t head_size, ImageBuilder& builder, LoadReport& report);

// Line number of the first line of the size bytes at data that reads like an Intel HEX
// record, or 0.
int HexRecordInRawImage(const unsigned char* data, int32_t size);
