# fish completion for tarvin-send. The packet sizes, intervals and export formats come from
# tarvin-send itself (--choices), the port names from `tarvin-send list --json`.

function __tarvin_send_program
    commandline -opc | head -n 1
end

# Value, a tab and its words, for --packet, --interval or --format.
function __tarvin_send_choices
    set -l program (__tarvin_send_program)
    $program --choices $argv[1] 2>/dev/null
end

# The names of the ports `list --json` gives as objects of type $argv[1] ("port": the
# outputs, the default; "input": the inputs), decoded from their JSON strings. A byte that is
# not UTF-8 reaches JSON as U+FFFD, which no port's name has, and a line end or a tab would
# split the name here: such names are left out.
function __tarvin_send_ports
    set -l type port
    set -q argv[1]; and set type $argv[1]
    set -l program (__tarvin_send_program)
    for line in ($program list --json 2>/dev/null)
        string match -q "{\"type\":\"$type\"*" -- $line; or continue
        set -l name (string match -r --groups-only '"name":"((?:[^"\\\\]|\\\\.)*)"' -- $line); or continue
        string match -qr '(^|[^\\\\])(\\\\\\\\)*\\\\(ufffd|n|t)' -- $name; and continue
        # Left to right, as JSON reads it: an escaped quote, then printf's own escapes
        # (\\, \b, \f, \r and \u00XX are all the rest JSON has here).
        printf '%b\n' (string replace -a '\\"' '"' -- $name)
    end
end

# Whether the word being completed is the firmware file: the first word after the command.
function __tarvin_send_wants_file
    set -l words (commandline -opc)
    set -l words_after 0
    set -l skip 0
    for word in $words[2..-1]
        if test $skip = 1
            set skip 0
            continue
        end
        switch $word
            case -o --output --port --wait --input --packet --interval --format --completion-pause
                set skip 1
            case '-*'
            case '*'
                set words_after (math $words_after + 1)
        end
    end
    test $words_after = 1
end

set -l commands list check export send check-interface
complete -c tarvin-send -f
complete -c tarvin-send -n "not __fish_seen_subcommand_from $commands" -a list -d 'MIDI ports, index and name'
complete -c tarvin-send -n "not __fish_seen_subcommand_from $commands" -a check -d 'Whether a file can be sent, and what would go out'
complete -c tarvin-send -n "not __fish_seen_subcommand_from $commands" -a export -d 'Write the messages of a transfer to a file'
complete -c tarvin-send -n "not __fish_seen_subcommand_from $commands" -a send -d 'Send a firmware file to instruments'
complete -c tarvin-send -n "not __fish_seen_subcommand_from $commands" -a check-interface -d 'Check a MIDI interface through a cable from its Out to its In'
complete -c tarvin-send -l json -d 'JSON lines on standard output, for scripts'
complete -c tarvin-send -l verbose -d 'Show what the MIDI libraries say themselves'
complete -c tarvin-send -s h -l help -d 'Show the usage'
complete -c tarvin-send -l version -d 'Show the version'
complete -c tarvin-send -n "__fish_seen_subcommand_from check export send; and __tarvin_send_wants_file" -k -a '(__fish_complete_suffix .hex)'
complete -c tarvin-send -n '__fish_seen_subcommand_from export' -s o -l output -r -F -d 'Where the messages go (.syx, .mid; - for standard output)'
complete -c tarvin-send -n '__fish_seen_subcommand_from export send check-interface' -l packet -x -a '(__tarvin_send_choices packet)' -d 'Firmware bytes per message'
complete -c tarvin-send -n '__fish_seen_subcommand_from export' -l format -x -a '(__tarvin_send_choices format)' -d 'Form of the file'
complete -c tarvin-send -n '__fish_seen_subcommand_from export send check-interface' -l interval -x -a '(__tarvin_send_choices interval)' -d 'Milliseconds between messages'
complete -c tarvin-send -n '__fish_seen_subcommand_from send check-interface' -l port -x -a '(__tarvin_send_ports)' -d 'MIDI output port'
complete -c tarvin-send -n '__fish_seen_subcommand_from send' -l wait -x -d 'Wait this long for the port to appear'
complete -c tarvin-send -n '__fish_seen_subcommand_from send' -l send-anyway -d 'Send a doubtful file all the same'
complete -c tarvin-send -n '__fish_seen_subcommand_from check-interface' -l input -x -a '(__tarvin_send_ports input)' -d "The interface's MIDI input port"
