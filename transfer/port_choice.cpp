#include "transfer/port_choice.h"

#include "transfer/fold_case.h"

// The names are matched as parts in any case: each back end dresses them differently (ALSA
// adds a client and an address, JACK's bridges a prefix, Windows a number).
static const char* const kLoopbacks[] = {"midi through", "iac driver"};
static const char* const kSoftwareSynths[] = {"microsoft gs wavetable", "microsoft midi mapper",
                                              "fluid synth", "timidity"};

static bool HasPart(const std::string& lower_name, const char* part)
{
    return lower_name.find(part) != std::string::npos;
}

PortKind KindOfPort(const std::string& name)
{
    const std::string lower = FoldedCase(name);
    if (HasPart(lower, "tarvin"))
        return PortKind::instrument;
    for (const char* part : kLoopbacks)
        if (HasPart(lower, part))
            return PortKind::loopback;
    for (const char* part : kSoftwareSynths)
        if (HasPart(lower, part))
            return PortKind::software_synth;
    return PortKind::ordinary;
}

int DefaultPort(const std::vector<std::string>& names)
{
    int ordinary = -1;
    for (size_t i = 0; i < names.size(); ++i) {
        const PortKind kind = KindOfPort(names[i]);
        if (kind == PortKind::instrument)
            return int(i);
        if (kind == PortKind::ordinary && ordinary < 0)
            ordinary = int(i);
    }
    return ordinary;
}
