#include "transfer/pacing.h"
#include "text/translation.h"

#include "transfer/packet.h"
#include "transfer/settings_choices.h"

#include <algorithm>

std::chrono::microseconds WireTime(long bytes)
{
    const long long us =
        (std::max(0L, bytes) * 1000000LL + kMidiWireBytesPerSecond - 1) / kMidiWireBytesPerSecond;
    return std::chrono::microseconds(us);
}

long DataMessageCount(long length, int packet_size)
{
    if (length <= 0 || packet_size <= 0)
        return 0;
    return (length + packet_size - 1) / packet_size;
}

long TransferMessageCount(long length, int packet_size)
{
    return DataMessageCount(length, packet_size) + 2;
}

long long NominalTransferMs(long length, int packet_size, int interval_ms)
{
    return (DataMessageCount(length, packet_size) + 2) * static_cast<long long>(interval_ms);
}

long long SendingMs(long length, int packet_size, int interval_ms)
{
    return NominalTransferMs(length, packet_size, interval_ms) + interval_ms;
}

std::string EstimateText(long long sending_ms, int pause_seconds)
{
    const std::string sending = DurationText(sending_ms);
    return pause_seconds > 0
               ? FormatText(Tr(N_("%s + %s s to finish")), {sending, std::to_string(pause_seconds)})
               : sending;
}

std::string SpanText(long long ms)
{
    if (ms < 500)
        return Tr(N_("less than 1 s"));
    const long long seconds = (ms + 500) / 1000;
    if (seconds < 60)
        return FormatText(Tr(N_("%s s")), {std::to_string(seconds)});
    return FormatText(Tr(N_("%s min %s s")), {std::to_string(seconds / 60), std::to_string(seconds % 60)});
}

std::string DurationText(long long ms)
{
    return ms < 500 ? SpanText(ms) : FormatText(Tr(N_("about %s")), {SpanText(ms)});
}

bool TooFastForMidiCable(int packet_size, int interval_ms)
{
    // Compared in bits, with no rounding: wire time = bytes x 10 / 31,250 s.
    const long long wire_bits = DataMessageBytes(packet_size) * kMidiCableBitsPerByte * 1000;
    return wire_bits > interval_ms * kMidiCableBitsPerSecond;
}

std::string MidiCableWarning(int packet_size, int interval_ms)
{
    if (!TooFastForMidiCable(packet_size, interval_ms))
        return "";
    std::string choices;
    // The nearest choices a cable carries.
    for (const SettingChoice& interval : kIntervalChoices)
        if (interval.value > interval_ms && !TooFastForMidiCable(packet_size, interval.value)) {
            choices = FormatText(Tr(N_("%s ms")), {std::to_string(interval.value)});
            break;
        }
    for (int i = kChoiceCount - 1; i >= 0; --i)
        if (const int size = kPacketSizeChoices[i].value;
            size < packet_size && !TooFastForMidiCable(size, interval_ms)) {
            const std::string packets = FormatText(Tr(N_("%s-byte packets")), {std::to_string(size)});
            choices = choices.empty() ? packets : FormatText(Tr(N_("%s or %s")), {choices, packets});
            break;
        }
    if (choices.empty())
        return Tr(kMidiCableNote);
    return FormatText(Tr(N_("USB only: too fast for a 5-pin MIDI cable. For a MIDI cable, choose %s.")),
                      {choices});
}
