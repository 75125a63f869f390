// The Timing menu: the settings it chooses go to the controller, the settings line and the
// estimate.
#include "app/TarvinFrame.h"

#include "app/ids.h"
#include "app/settings_line.h"
#include "app/time_field.h"
#include "transfer/settings_choices.h"

static_assert(ID_PACKET_LAST - ID_PACKET_FIRST + 1 == kChoiceCount, "a Timing menu id for each packet size");
static_assert(ID_INTERVAL_LAST - ID_INTERVAL_FIRST + 1 == kChoiceCount, "a Timing menu id for each interval");

void TarvinFrame::OnPacket(wxCommandEvent& event)
{
    controller_.SetPacketSize(kPacketSizeChoices[event.GetId() - ID_PACKET_FIRST].value);
    settings_line_->Show(controller_.Settings());
    time_->ShowEstimate(loaded_.Image());
}

void TarvinFrame::OnTiming(wxCommandEvent& event)
{
    controller_.SetInterval(kIntervalChoices[event.GetId() - ID_INTERVAL_FIRST].value);
    settings_line_->Show(controller_.Settings());
    time_->ShowEstimate(loaded_.Image());
}
