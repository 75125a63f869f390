// PipeWire's JACK library returns from a connect, and shows the connection, before the link
// carries anything. What goes out first after an open, a transfer's header, must arrive: the
// data that follows means nothing to an instrument without it.

#include <gtest/gtest.h>

#include "midi/midi_output.h"
#include "tests/support/midi_capture.h"
#include "tests/support/pipewire_server.h"

TEST(PipeWireOpen, TheFirstMessageAfterEveryOpenArrives)
{
    PipeWireServer pipewire;
    ASSERT_TRUE(pipewire.Start());
    MidiCapture instrument("Instrument");
    // Lost after about one open in 40 on a loaded machine, and never later in a transfer:
    // many opens show it. Each by a client of its own, as each tarvin-send is: a
    // client that opened before keeps its node in the graph, and its opens lose nothing.
    for (int k = 0; k < 150; ++k) {
        SCOPED_TRACE("open " + std::to_string(k + 1));
        MidiOutput output("tarvin-test");
        const std::vector<unsigned char> message = {0xF0, 0x7D, static_cast<unsigned char>(k & 0x7F), 0xF7};
        output.Open(-1, "Instrument:Instrument", "out");
        output.Send(message);
        ASSERT_TRUE(instrument.WaitFor(1, std::chrono::seconds(5)));
        EXPECT_EQ(instrument.Take().front().bytes, message);
        output.Close();
    }
}
