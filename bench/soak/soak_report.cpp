/*
 * Prints what a soak measured and judges it. ReportSoak sets the figures taken after the first
 * transfer beside those after the last, so whatever the updater sets up once, in its first
 * transfer, does not count as growth. The JACK goal rests on names instead: the last census is
 * split into the server's clients, the updater's kept ones and the rest. The return value joins
 * four goals, and a line with yes or NO for each says which one failed.
 */
#include "bench/soak/soak_report.h"

#include <algorithm>
#include <cstdio>

#include "ports/midi_names.h"

// Clients and ports that belong to the updater and may stay: its output client, kept for
// the life of the process, the client that watches the destination and the one that hears
// ports come and go. Its output port
// must be gone once a transfer is over.
static const char* const kept_clients[] = {kMidiClientName, kMonitorClientName, kPortWatchClientName};

// Compares whole names, so a kept name with a suffix does not match and counts as a client left
// over.
static bool IsUpdaterClient(const std::string& name)
{
    return std::find(std::begin(kept_clients), std::end(kept_clients), name) != std::end(kept_clients);
}

static std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text.empty() ? "none" : text;
}

// Ports whose client is the updater's.
static std::vector<std::string> UpdaterPorts(const JackCensus& census)
{
    // JACK names a port "client:port", so the text before the first colon is its client. In a name
    // without a colon find gives npos, and the whole name is compared.
    std::vector<std::string> ports;
    for (const std::string& port : census.ports)
        if (IsUpdaterClient(port.substr(0, port.find(':'))))
            ports.push_back(port);
    return ports;
}

// The change always carries its sign: 40000 and then 40512 prints +512.
static void Row(const char* what, long first, long last, const char* unit)
{
    std::printf("%-28s %12ld %12ld %+12ld %s\n", what, first, last, last - first, unit);
}

bool ReportSoak(const SoakResult& r)
{
    const ProcessFigures& a = r.after_first;
    const ProcessFigures& b = r.after_last;
    std::printf("\n%d transfers in %.0f s\n", r.transfers, r.seconds);
    std::printf("%-28s %12s %12s %12s\n", "", "after first", "after last", "change");
    Row("resident memory", a.resident_kb, b.resident_kb, "KB");
    Row("open file descriptors", a.open_fds, b.open_fds, "");
    Row("threads", a.threads, b.threads, "");
    Row("JACK clients", long(r.census_after_first.clients.size()), long(r.census_after_last.clients.size()),
        "");
    Row("JACK ports", long(r.census_after_first.ports.size()), long(r.census_after_last.ports.size()), "");
    std::printf("largest resident memory seen after a transfer: %ld KB\n", r.largest_resident_kb);
    std::printf("JACK clients after the first: %s\n", Joined(r.census_after_first.clients).c_str());
    std::printf("JACK clients at the end:      %s\n", Joined(r.census_after_last.clients).c_str());
    std::printf("JACK ports at the end:        %s\n", Joined(r.census_after_last.ports).c_str());
    std::printf("transfers passed by the instrument: %d of %d\n", r.passed, r.transfers);
    for (const std::string& failure : r.failures)
        std::printf("  %s\n", failure.c_str());

    const std::vector<std::string> left_ports = UpdaterPorts(r.census_after_last);
    // The server's own ("system", "freewheel") and the updater's kept ones are expected.
    int other_clients = 0;
    // Each comparison adds 0 or 1, so this counts the clients that are neither the server's nor
    // the updater's.
    for (const std::string& client : r.census_after_last.clients)
        other_clients += client != "system" && client != "freewheel" && !IsUpdaterClient(client);
    // Both are needed: the instrument can pass a transfer that the window's side recorded as a
    // failure.
    const bool passed = r.passed == r.transfers && r.failures.empty();
    // In KB and strict: growth of 1023 meets the goal, 1024 does not, and shrinking does.
    const bool memory = b.resident_kb - a.resident_kb < 1024;
    // Ending with fewer descriptors or threads than after the first transfer is fine; only more
    // fails.
    const bool held = b.open_fds <= a.open_fds && b.threads <= a.threads;
    // A census that never reached the server would have empty lists and look like nothing left, so
    // reached is required too.
    const bool jack = r.census_after_last.reached && left_ports.empty() && other_clients == 0;
    std::printf("every transfer passed: %s; memory growth under 1 MB: %s; no descriptor or thread "
                "left: %s; no JACK client or port left: %s\n",
                passed ? "yes" : "NO", memory ? "yes" : "NO", held ? "yes" : "NO", jack ? "yes" : "NO");
    if (!left_ports.empty())
        std::printf("  the updater's ports left: %s\n", Joined(left_ports).c_str());
    return passed && memory && held && jack;
}
