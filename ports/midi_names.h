#pragma once

// How this program shows itself to the MIDI service, the window and tarvin-send alike: the
// client that lists the ports, and the port it opens towards the instrument.
inline constexpr char kMidiClientName[] = "RtMidi Output Client";
inline constexpr char kMidiPortName[] = "RtMidi Output";
// On JACK, the client that watches the destination's connections, xruns and cycles.
inline constexpr char kMonitorClientName[] = "Tarvin Updater Monitor";
// The client that hears ports come and go (on JACK, and where ports are polled through the
// MIDI library).
inline constexpr char kPortWatchClientName[] = "Tarvin Updater Ports";
