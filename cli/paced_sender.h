#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "transfer/delivery.h"
#include "transfer/transfer.h"
#include "transfer/transfer_output.h"

struct Firmware;
class StopRequest;

using SendClock = std::chrono::steady_clock;

// Notes the moment each hand-over to the output it wraps begins.
class HandOverClock : public TransferOutput
{
public:
    TransferOutput* output = nullptr;
    SendClock::time_point last;
    // Throws TransferError as the output does.
    void Send(const std::vector<unsigned char>& message) override;
    // Throws TransferError as the output does.
    void Close() override;
    int NotTaken() const override;
    // Throws TransferError as the output does.
    int EndWatch() override;
};

// One port's transfer, each paced on its own.
struct PortTransfer
{
    enum Phase
    {
        SENDING, // the engine runs; `due` is its next step
        PAUSING, // the trailer left and the port is closed; `due` ends the completion pause
        OVER,
    };

    std::string name;
    // How the human lines name the port: no two read the same, nothing in it acts on a terminal.
    std::string label;
    HandOverClock output;
    TransferEngine engine;
    Phase phase = SENDING;
    SendClock::time_point due;
    TransferStep last;       // the last step that did something
    DeliveryVerdict verdict; // once OVER
    bool cut_short = false;  // a stop came during the completion pause
    // When each message was handed over, and how late each step began after its due time.
    std::vector<SendClock::time_point> handed_over;
    std::vector<SendClock::duration> lateness;
};

// Told of each step while the transfers run.
class SendWatcher
{
public:
    virtual ~SendWatcher() = default;
    virtual void OnStep(const PortTransfer& port, const TransferStep& step) = 0;
    virtual void OnOver(const PortTransfer& port) = 0;
};

// Sends one image to several ports at once. Each next step is due when the engine says:
// one interval after the previous hand-over ended, never sooner; the bootloader writes its
// flash meanwhile. The wait is for that absolute time, so the steps' own time does not add up.
class PacedSender
{
public:
    PacedSender(const Firmware& image, TransferSettings settings, std::chrono::milliseconds completion_pause);

    // `output`'s port is open; it must outlive the sender.
    void AddPort(const std::string& name, TransferOutput& output);

    // Runs every transfer to its end. When a stop is asked for, every transfer
    // still sending is cancelled (no trailer, port closed) and a completion pause is cut
    // short. Nothing here throws (apart from std::bad_alloc).
    void Run(StopRequest& stop, SendWatcher& watcher);

    std::vector<std::unique_ptr<PortTransfer>> ports;

private:
    void Handle(PortTransfer& port, const TransferStep& step, SendWatcher& watcher);
    // Ends the port's transfer with the core's verdict on `ending`, the step that ended it.
    void Finish(PortTransfer& port, const TransferStep& ending, SendWatcher& watcher);
    void CancelAll(SendWatcher& watcher);

    const Firmware& image_;
    TransferSettings settings_;
    std::chrono::milliseconds completion_pause_;
};
