#pragma once

// tarvin-send's shell completions, asked the way each shell asks them, with the build's
// tarvin-send first in PATH as the installed one would be.

#include <string>
#include <vector>

#include "tests/cli/cli_run.h"
#include "tests/support/scoped_env.h"

inline const std::string kCompletionFolder = TARVIN_SOURCE_DIR "/packaging/completion";

// PATH with the build's programs first, for as long as it lives.
class BuildProgramsInPath
{
public:
    BuildProgramsInPath() : path_("PATH", Folder() + ":" + SystemPath()) {}

private:
    static std::string Folder()
    {
        const std::string program = TARVIN_SEND;
        return program.substr(0, program.rfind('/'));
    }
    static std::string SystemPath()
    {
        const char* path = std::getenv("PATH");
        return path ? path : "/usr/bin:/bin";
    }
    ScopedEnv path_;
};

// Runs `program` with `args`; its standard output, split at NUL bytes when `nul_separated`,
// else at line ends. A failing run fails the test.
inline std::vector<std::string> ShellOutput(const std::string& program, const std::vector<std::string>& args,
                                            bool nul_separated)
{
    ChildProcess shell;
    if (!shell.Start(program, args, true)) {
        ADD_FAILURE() << "cannot start " << program;
        return {};
    }
    // A shell answers in well under a second, but zsh's first compinit of a run reads every
    // completion function there is: under load that took over 20 s. Only a hang reaches this.
    const int status = shell.WaitExit(std::chrono::minutes(5)).value_or(-1);
    EXPECT_EQ(status, 0) << program << ": " << shell.ErrorOutput();
    std::vector<std::string> items;
    const std::string out = shell.Output();
    const char end = nul_separated ? '\0' : '\n';
    for (size_t start = 0; start < out.size();) {
        size_t stop = out.find(end, start);
        if (stop == std::string::npos)
            stop = out.size();
        items.push_back(out.substr(start, stop - start));
        start = stop + 1;
    }
    return items;
}

// COMPREPLY of the bash completion for the command line split into `words` as bash splits
// it (":" and "=" are words of their own, the last word is the one completed), in `folder`,
// from the completion in `scripts`.
inline std::vector<std::string> BashCompletions(const std::vector<std::string>& words,
                                                const std::string& folder = "/",
                                                const std::string& scripts = kCompletionFolder)
{
    static const char driver[] = R"(cd "$1" && source /usr/share/bash-completion/bash_completion &&
source "$2" || exit 99
COMP_LINE=$3
COMP_POINT=${#COMP_LINE}
shift 3
COMP_WORDS=("$@")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
_tarvin_send tarvin-send "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
((${#COMPREPLY[@]} == 0)) || printf '%s\0' "${COMPREPLY[@]}")";
    std::string line;
    for (size_t i = 0; i < words.size(); ++i) {
        const bool joined =
            i > 0 && (words[i] == ":" || words[i] == "=" || words[i - 1] == ":" || words[i - 1] == "=");
        line += (i > 0 && !joined ? " " : "") + words[i];
    }
    std::vector<std::string> args = {"-c", driver, "bash", folder, scripts + "/tarvin-send.bash", line};
    args.insert(args.end(), words.begin(), words.end());
    return ShellOutput("bash", args, true);
}

// The words bash makes of `typed`, as it would pass them to tarvin-send.
inline std::vector<std::string> BashWords(const std::string& typed)
{
    return ShellOutput("bash", {"-c", "eval \"w=($1)\" && printf '%s\\0' \"${w[@]}\"", "bash", typed}, true);
}

// What fish offers for `line` (value, a tab and the description where there is one), from
// the completion in `scripts`.
inline std::vector<std::string> FishCompletions(const std::string& line,
                                                const std::string& scripts = kCompletionFolder)
{
    return ShellOutput("fish",
                       {"--no-config", "-c", "source $argv[1]; and complete -C $argv[2]",
                        scripts + "/tarvin-send.fish", line},
                       false);
}

// zsh's completion system runs in an interactive zsh alone: one on a pseudo-terminal, with
// the completion's folder (`scripts`) in its fpath, is given `line`, a Tab and `keys` (by default
// Ctrl+E Ctrl+U, which leave the line empty). The screen's text, its control sequences left
// out. `words` there prints its arguments, each with its control characters shown as ^X.
// zsh leaves a listing out while keys wait to be read, so `keys` go only once the Tab's
// completion has said it is done (Ctrl+T: the completion, then a mark).
inline std::string ZshScreen(const std::string& line, const std::string& keys = "\x05\x15",
                             const std::string& scripts = kCompletionFolder)
{
    static const char driver[] = R"(zmodload zsh/zpty || exit 99
setopt extendedglob
zpty z zsh -f -i
zpty -w z "PROMPT='>'; fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -d ${(q)4}"
zpty -w z 'words() { print -r WORDS-BEGIN; print -rl -- ${(V)@} }; print -r TEST-READY'
zpty -r z out '*TEST-READY*TEST-READY*'
zpty -w z 'tab() { zle complete-word; zle -R; zle -I; print -r -- "TAB""-DONE" }; zle -N tab; bindkey "^T" tab; print -r TEST-READY'
zpty -r z out '*TEST-READY*TEST-READY*'
zpty -w -n z "$2"$'\x14'
zpty -r z listed '*TAB-DONE*'
zpty -w -n z "$3"
zpty -w z 'print -r TEST-END'
zpty -r z out '*TEST-END*TEST-END*'
zpty -d z
out=$listed$out
out=${out//$'\e'\[[0-9;?]#[a-zA-Z]/}
print -r -- "${out//$'\r'/}")";
    // compinit reads every completion function there is, unless a run before left it a digest.
    static const TempDir digest;
    const std::vector<std::string> screen =
        ShellOutput("zsh", {"-f", "-c", driver, "zsh", scripts, line, keys, digest.File("zcompdump")}, true);
    return screen.empty() ? "" : screen[0];
}

// The words zsh passes to a command once it has completed `line`, each with its control
// characters shown as ^X.
inline std::vector<std::string> ZshCompletedWords(const std::string& line)
{
    // Ctrl+A, and the line becomes the arguments of words.
    const std::string screen = ZshScreen(line, "\x01words \n");
    const std::string begin = "\nWORDS-BEGIN\n";
    const size_t start = screen.find(begin);
    if (start == std::string::npos) {
        ADD_FAILURE() << screen;
        return {};
    }
    std::vector<std::string> words;
    for (size_t at = start + begin.size(); at < screen.size();) {
        const size_t end = screen.find('\n', at);
        const std::string word = screen.substr(at, end - at);
        if (word.find("TEST-END") != std::string::npos || end == std::string::npos)
            break;
        words.push_back(word);
        at = end + 1;
    }
    return words;
}
