# bash completion for tarvin-send                                   -*- shell-script -*-
# Loaded by bash-completion, whose helpers it uses. The packet sizes, intervals and export
# formats come from tarvin-send itself (--choices), the port names from `tarvin-send list --json`.

# The word being completed as the program will get it: without the backslashes that quote
# the next character (bare, any; after a double quote, only \\, \", \$ and \`).
_tarvin_send_unescape()
{
    local word=$1 quoted=$2 plain='' i
    for ((i = 0; i < ${#word}; i++)); do
        if [[ ${word:i:1} == \\ && (-z $quoted || ${word:i+1:1} == [\\\"\$\`]) ]]; then
            ((i++))
        fi
        plain+=${word:i:1}
    done
    printf '%s' "$plain"
}

# The ports `list --json` gives as objects of type $2 ("port": the outputs, "input": the
# inputs), one name an element of the array `ports`, decoded from their JSON strings. A byte
# that is not UTF-8 reaches JSON as U+FFFD, which no port's name has: such a name is left out,
# as --port or --input could not be given it from here.
_tarvin_send_ports()
{
    local line name type=${2:-port}
    ports=()
    while IFS= read -r line; do
        [[ $line == *"\"type\":\"$type\""* && $line =~ \"name\":\"(([^\"\\]|\\.)*)\" ]] || continue
        name=${BASH_REMATCH[1]}
        [[ $name =~ (^|[^\\])(\\\\)*\\ufffd ]] && continue
        # Left to right, as JSON reads it: an escaped quote, then printf's own escapes
        # (\\, \n, \t, \b, \f, \r and \u00XX are all JSON has here).
        name=${name//\\\"/\"}
        printf -v name '%b' "$name"
        ports+=("$name")
    done < <("$1" list --json 2>/dev/null)
}

# COMPREPLY from the names of `ports` that begin with the word being completed, each quoted
# as the word began: bare (backslashes, or $'...' for control characters), or inside the
# single or double quote the user opened, which readline leaves in place and closes.
_tarvin_send_reply_ports()
{
    local name typed quoted
    case $cur in
        \'*) typed=${cur:1} ;;
        \"*) typed=$(_tarvin_send_unescape "${cur:1}" \") ;;
        *) typed=$(_tarvin_send_unescape "$cur") ;;
    esac
    COMPREPLY=()
    for name in "${ports[@]}"; do
        [[ $name == "$typed"* ]] || continue
        case $cur in
            \'*) quoted=${name//\'/\'\\\'\'} ;;
            \"*)
                quoted=${name//\\/\\\\}
                quoted=${quoted//\"/\\\"}
                quoted=${quoted//\$/\\\$}
                quoted=${quoted//\`/\\\`}
                ;;
            *) printf -v quoted '%q' "$name" ;;
        esac
        COMPREPLY+=("$quoted")
    done
    # A bare word is completed after its last colon: readline breaks words there.
    [[ $cur == [\'\"]* ]] || __ltrim_colon_completions "$cur"
}

_tarvin_send()
{
    local cur prev words cword split
    _init_completion -s -n : || return

    local command='' i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            -o | --output | --port | --wait | --input | --packet | --interval | --format | --completion-pause) ((i++)) ;;
            -*) ;;
            *)
                command=${words[i]}
                break
                ;;
        esac
    done

    case $prev in
        --packet | --interval | --format)
            local choices
            choices=$("$1" --choices "${prev#--}" 2>/dev/null | cut -f1)
            mapfile -t COMPREPLY < <(compgen -W "$choices" -- "$cur")
            return
            ;;
        --port)
            local -a ports
            _tarvin_send_ports "$1"
            _tarvin_send_reply_ports
            return
            ;;
        --input)
            local -a ports
            _tarvin_send_ports "$1" input
            _tarvin_send_reply_ports
            return
            ;;
        --wait)
            # Any whole number of seconds: nothing to offer.
            COMPREPLY=()
            return
            ;;
        -o | --output)
            _filedir '@(syx|mid)'
            [[ - == "$cur"* ]] && COMPREPLY+=(-)
            return
            ;;
    esac
    $split && return

    local options="--json --verbose --help --version"
    case $command in
        export) options+=" -o --output --packet --interval --format" ;;
        send) options+=" --port --wait --packet --interval --send-anyway" ;;
        check-interface) options+=" --port --input --packet --interval" ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    elif [[ -z $command ]]; then
        mapfile -t COMPREPLY < <(compgen -W "list check export send check-interface" -- "$cur")
    elif [[ $command == @(check|export|send) ]]; then
        # Only the firmware file is a word of its own after the command.
        local file=
        for ((i++; i < cword; i++)); do
            case ${words[i]} in
                -o | --output | --port | --wait | --packet | --interval | --format | --completion-pause) ((i++)) ;;
                -*) ;;
                *) file=${words[i]} ;;
            esac
        done
        [[ -n $file ]] || _filedir hex
    fi
} &&
    complete -F _tarvin_send tarvin-send

# ex: filetype=sh
