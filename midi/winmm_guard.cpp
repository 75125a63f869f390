// The destination guard on Windows multimedia: Windows lets one program at a time open a
// MIDI output, so another source is refused at the open (MMSYSERR_ALLOCATED). RtMidi says
// only that it could not open the port; asking WinMM again tells why. WinMM reports no
// connections, xruns or stalls: the rest checks nothing, as the plain guard.
// Not run on this project's machines; the decision it takes is the tested WinMmOpenRefusal.
#include <windows.h>
#include <mmsystem.h>

#include "midi/destination_guard.h"
#include "midi/guard_decisions.h"

static_assert(kWinMmAllocated == MMSYSERR_ALLOCATED, "WinMM's code for a port in use");
static_assert(kWinMmNoMemory == MMSYSERR_NOMEM, "WinMM's code for no memory");

namespace {

class WinMmGuard : public DestinationGuard
{
public:
    void OpenRefused(int index, const std::string& name, const std::string&) override
    {
        HMIDIOUT probe = nullptr;
        const MMRESULT result = midiOutOpen(&probe, UINT(index), 0, 0, CALLBACK_NULL);
        if (result == MMSYSERR_NOERROR)
            midiOutClose(probe);
        if (std::optional<TransferError> refusal = WinMmOpenRefusal(name, unsigned(result)))
            throw *refusal;
    }
};

} // namespace

std::unique_ptr<DestinationGuard> MakeWinMmGuard()
{
    return std::make_unique<WinMmGuard>();
}
