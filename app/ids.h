#pragma once

#include <wx/defs.h>

// Every window, menu and timer id the application routes events or finds controls by.
enum
{
    ID_OPEN = wxID_OPEN,            // 5000
    ID_UPDATE_FIRMWARE = wxID_SAVE, // 5003: File menu item and button
    ID_EXIT = wxID_EXIT,            // 5006: File menu item
    ID_ABOUT = wxID_ABOUT,          // 5014
    ID_EXIT_BUTTON = wxID_CANCEL,   // 5101

    ID_DEVICE_FIRST = 501,
    ID_DEVICE_LAST = 599,
    ID_RESCAN_PORTS = 600,    // Device menu, below the ports; outside their range
    ID_CHECK_INTERFACE = 601, // Device menu, below Rescan

    ID_PACKET_HEADING = 700,
    ID_PACKET_FIRST = 701,
    ID_PACKET_LAST = 703,

    ID_INTERVAL_HEADING = 800,
    ID_INTERVAL_FIRST = 801,
    ID_INTERVAL_LAST = 803,

    ID_HELP_LINE_BASE = 900,

    ID_LOAD_NOTES = 950, // File > Load Warnings
    ID_EXPORT = 951,     // File > Export

    ID_COMPLETION_PAUSE = 1000, // the timer that runs out the completion pause
    ID_TRANSFER_TIMER = 1001,   // the one-shot timer that paces the transfer's steps
    ID_LISTING_TIMER = 1002,    // runs out the MIDI service's time to answer the first listing
    ID_PORTS_TIMER = 1003,      // lets the ports settle after the service says they changed

    // The window's lines and its gauge: nothing routes by these; whoever drives the window
    // as a user would finds them by them.
    ID_DEVICE_LINE = 1100,
    ID_FILE_LINE = 1101,
    ID_FILE_NOTE = 1102, // under the file line, while the file has doubts or warnings
    ID_SETTINGS_LINE = 1103,
    ID_WIRE_NOTE = 1104, // under the settings line, while they outrun a MIDI cable
    ID_PROGRESS_GAUGE = 1105,
};
