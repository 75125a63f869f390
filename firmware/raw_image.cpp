#include "firmware/raw_image.h"

#include "firmware/hexdigits.h"
#include "firmware/image_builder.h"
#include "firmware/load_report.h"
#include "firmware/text_check.h"
#include "text/translation.h"

#include <cstring>

bool ReadRawImage(const unsigned char* head, size_t head_size, ImageBuilder& builder, LoadReport& report)
{
    const size_t total = head_size < size_t(FIRMWARE_BUFFER_SIZE) ? head_size : size_t(FIRMWARE_BUFFER_SIZE);
    if (total == 0)
        return report.RefuseRawImage();
    const int32_t size = int32_t(total);
    report.Number("Loaded ", size, " bytes.");
    // Text that holds Intel HEX records after a first line of something else (another
    // device's signature, a heading) would otherwise go out as raw bytes.
    if (const int record_line = HexRecordInRawImage(head, size))
        return report.RefuseRecord(record_line,
                                   "an Intel HEX record in a file that does not begin like Intel HEX");
    // A web page saved under the firmware's name, say.
    if (IsPlainText(head, head_size))
        return report.RefuseNotHex(
            N_("Text, not Intel HEX: line 1 does not begin with ':' and two hex digits"));
    const int32_t last = size - 1;
    if (last > FIRMWARE_LAST)
        return report.RefuseRawTooHigh(last);
    if (last < FIRMWARE_START)
        return report.RefuseRawTooLow();
    builder.TakeRaw(head, size);
    return true;
}

int HexRecordInRawImage(const unsigned char* data, int32_t size)
{
    int line = 1;
    int32_t at = 0;
    while (at < size) {
        if (data[at] == ':' && at + 9 <= size) {
            bool digits = true;
            for (int i = 1; i < 9 && digits; ++i)
                digits = ishexdigit(data[at + i]);
            if (digits)
                return line;
        }
        const void* lf = std::memchr(data + at, '\n', size_t(size - at));
        if (!lf)
            break;
        at = int32_t(static_cast<const unsigned char*>(lf) - data) + 1;
        ++line;
    }
    return 0;
}
