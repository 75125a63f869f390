// The loader's speed against objcopy, both timed as whole processes in one run, and
// the in-process time of a real-sized file. Prints figures; passes or fails nothing.
//   loader_bench run FOLDER   makes the files in FOLDER and prints the table
//   loader_bench load FILE    loads FILE as the updater does and exits (0: loaded)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "firmware/hex_loader.h"

using Clock = std::chrono::steady_clock;

static std::string Record(int type, int address, const unsigned char* data, int n)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string line = ":";
    unsigned sum = 0;
    auto put = [&](unsigned b) {
        line += digits[b >> 4];
        line += digits[b & 15];
        sum += b;
    };
    put(unsigned(n));
    put(unsigned(address >> 8) & 0xFF);
    put(unsigned(address) & 0xFF);
    put(unsigned(type));
    for (int i = 0; i < n; ++i)
        put(data[i]);
    put((0x100 - (sum & 0xFF)) & 0xFF);
    return line + "\r\n";
}

// The whole window 0x1000..0xFCFD in 16-byte records, bytes varied by `pass`.
static std::string Window(int pass)
{
    std::string text;
    unsigned char data[16];
    for (int a = 0x1000; a <= 0xFCFD; a += 16) {
        const int n = std::min(16, 0xFCFD - a + 1);
        for (int i = 0; i < n; ++i)
            data[i] = (unsigned char)((a + i) * 7 + pass);
        text += Record(0, a, data, n);
    }
    return text;
}

static bool WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

// A real-sized image, and one of about 50 MB that writes the window again and again.
static bool MakeFiles(const std::string& real, const std::string& big)
{
    const std::string end = Record(1, 0, nullptr, 0);
    // No signature line: objcopy would not read it.
    if (!WriteFile(real, Window(0) + end))
        return false;
    std::ofstream out(big, std::ios::binary);
    size_t size = 0;
    for (int pass = 0; size < 50u * 1000 * 1000; ++pass) {
        const std::string window = Window(pass);
        out << window;
        size += window.size();
    }
    out << end;
    return bool(out);
}

// Runs a program with stdout and stderr to /dev/null; its time, or a negative one on failure.
static double RunSeconds(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

static double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

static off_t FileSize(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_size : 0;
}

static int Run(const std::string& self, const std::string& folder)
{
    const std::string real = folder + "/real.hex", big = folder + "/big.hex", out = folder + "/out.bin";
    std::cout << "Making the files..." << std::endl;
    if (!MakeFiles(real, big)) {
        std::cerr << "cannot write the files in " << folder << "\n";
        return 2;
    }

    std::printf(
        "\nWhole processes, median of the runs, alternating (objcopy -I ihex -O binary FILE out.bin;\n"
        "loader_bench load FILE with its console to /dev/null):\n\n");
    std::printf(
        "| file | size | runs | objcopy | objcopy MB/s | loader | loader MB/s | loader / objcopy |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    const struct
    {
        const char* name;
        std::string path;
        int runs;
    } files[] = {{"real-sized", real, 41}, {"50 MB, window rewritten", big, 7}};
    for (const auto& f : files) {
        std::vector<double> objcopy, loader;
        for (int i = 0; i < f.runs; ++i) {
            objcopy.push_back(RunSeconds({"objcopy", "-I", "ihex", "-O", "binary", f.path, out}));
            loader.push_back(RunSeconds({self, "load", f.path}));
        }
        if (*std::min_element(objcopy.begin(), objcopy.end()) < 0 ||
            *std::min_element(loader.begin(), loader.end()) < 0) {
            std::cerr << "a run failed on " << f.path << "\n";
            return 1;
        }
        const double mb = double(FileSize(f.path)) / 1e6;
        const double o = Median(objcopy), l = Median(loader);
        std::printf("| %s | %.2f MB | %d | %.2f ms | %.1f | %.2f ms | %.1f | %.2fx |\n", f.name, mb, f.runs,
                    o * 1e3, mb / o, l * 1e3, mb / l, (mb / l) / (mb / o));
    }

    // Inside the process, as the window loads it: the file, and the same bytes from memory.
    const auto loader = std::make_unique<HexLoader>();
    int32_t length = 0;
    std::ifstream in(real, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> from_file, from_memory;
    bool ok = true;
    for (int i = 0; i < 201; ++i) {
        auto start = Clock::now();
        const LoadResult from_path = loader->LoadFile(real.c_str());
        ok = from_path.loaded() && ok;
        from_file.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        start = Clock::now();
        const LoadResult in_memory =
            loader->LoadData(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        ok = in_memory.loaded() && ok;
        length = in_memory.loaded() ? in_memory.image->length : 0;
        from_memory.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::printf("\nIn the process, real-sized file (%.0f KB, %d bytes to send), 201 loads:\n",
                bytes.size() / 1e3, int(length));
    std::printf("| reader | median | min |\n|---|---|---|\n");
    std::printf("| LoadHexFile | %.3f ms | %.3f ms |\n", Median(from_file) * 1e3,
                *std::min_element(from_file.begin(), from_file.end()) * 1e3);
    std::printf("| LoadHexData | %.3f ms | %.3f ms |\n", Median(from_memory) * 1e3,
                *std::min_element(from_memory.begin(), from_memory.end()) * 1e3);
    return ok ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "load") == 0) {
        // Printed as the window prints it.
        const LoadResult load = LoadHexFile(argv[2]);
        std::fwrite(load.console.data(), 1, load.console.size(), stdout);
        return load.loaded() ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "run") == 0) {
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0)
            return 2;
        self[n] = '\0';
        return Run(self, argv[2]);
    }
    std::cerr << "usage: loader_bench run FOLDER | loader_bench load FILE\n";
    return 2;
}
