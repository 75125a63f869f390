// Lists the MIDI output ports RtMidi's Windows back end sees; exits 0 whatever the count.
#include <RtMidi.h>

#include <iostream>

int main()
{
    try {
        RtMidiOut out(RtMidi::WINDOWS_MM);
        const unsigned count = out.getPortCount();
        std::cout << "API: " << RtMidi::getApiDisplayName(out.getCurrentApi()) << "\n";
        std::cout << "output ports: " << count << "\n";
        for (unsigned i = 0; i < count; ++i)
            std::cout << "  " << i << ": " << out.getPortName(i) << "\n";
        return 0;
    } catch (const RtMidiError& e) {
        std::cout << "RtMidi error: " << e.getMessage() << "\n";
        return 1;
    }
}
