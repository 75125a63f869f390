// The destination guard on the ALSA sequencer: the destination's subscriber list names
// every port sending to it, ours among them once open. Unlike JACK it reports no events,
// so a source that came and went between two looks goes unseen; each message and the end
// of the watch look again. Where the sequencer cannot be asked, or the port's address is
// not in its name, it checks nothing, as the plain guard: it refuses only on what it saw.
// Not run on this project's machines (they have no sequencer device); the decisions it
// takes are the tested functions of guard_decisions.h.
#include <alsa/asoundlib.h>

#include "midi/destination_guard.h"
#include "midi/guard_decisions.h"

namespace {

class AlsaGuard : public DestinationGuard
{
public:
    ~AlsaGuard() override
    {
        if (seq_)
            snd_seq_close(seq_);
    }

    void Attach() override
    {
        if (!seq_ && snd_seq_open(&seq_, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0)
            seq_ = nullptr;
    }

    void BeforeOpen(const std::string& name, bool ours_open) override
    {
        destination_ = name;
        address_ = seq_ ? SeqAddressOfPortName(name) : std::nullopt;
        if (!ours_open)
            own_.clear();
        before_ = Sources();
        if (ours_open && !own_.empty())
            before_ = OtherSources(before_, own_);
        if (!before_.empty())
            throw OtherSendersError(before_, name);
    }

    void Opened(const std::string& name) override
    {
        // Subscribing is done when the library's open returns: ours shows at once.
        if (std::optional<std::string> ours = ClaimOwnSource(before_, Sources(), name))
            own_ = *ours;
    }

    void BeforeSend() override { CheckOthers(); }

    int EndWatch() override
    {
        CheckOthers();
        return 0;
    }

private:
    void CheckOthers()
    {
        if (own_.empty())
            return;
        if (const std::vector<std::string> others = OtherSources(Sources(), own_); !others.empty())
            throw OtherSendersError(others, destination_);
    }

    // The ports subscribed to the destination, named as RtMidi names ports.
    std::vector<std::string> Sources() const
    {
        std::vector<std::string> names;
        if (!seq_ || !address_)
            return names;
        snd_seq_query_subscribe_t* query;
        snd_seq_query_subscribe_alloca(&query);
        snd_seq_addr_t root{static_cast<unsigned char>(address_->client),
                            static_cast<unsigned char>(address_->port)};
        snd_seq_query_subscribe_set_root(query, &root);
        snd_seq_query_subscribe_set_type(query, SND_SEQ_QUERY_SUBS_WRITE);
        snd_seq_query_subscribe_set_index(query, 0);
        while (snd_seq_query_port_subscribers(seq_, query) >= 0) {
            names.push_back(PortName(*snd_seq_query_subscribe_get_addr(query)));
            snd_seq_query_subscribe_set_index(query, snd_seq_query_subscribe_get_index(query) + 1);
        }
        return names;
    }

    std::string PortName(const snd_seq_addr_t& address) const
    {
        std::string name;
        snd_seq_client_info_t* client;
        snd_seq_client_info_alloca(&client);
        if (snd_seq_get_any_client_info(seq_, address.client, client) >= 0)
            name = snd_seq_client_info_get_name(client);
        snd_seq_port_info_t* port;
        snd_seq_port_info_alloca(&port);
        if (snd_seq_get_any_port_info(seq_, address.client, address.port, port) >= 0)
            name += std::string(":") + snd_seq_port_info_get_name(port);
        return name + " " + std::to_string(address.client) + ":" + std::to_string(address.port);
    }

    snd_seq_t* seq_ = nullptr;
    std::string destination_;
    std::optional<SeqAddress> address_;
    std::vector<std::string> before_;
    std::string own_;
};

} // namespace

std::unique_ptr<DestinationGuard> MakeAlsaGuard()
{
    return std::make_unique<AlsaGuard>();
}
