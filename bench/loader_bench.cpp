// The loader's speed against objcopy, both timed as whole processes in one run; the
// in-process time of a real-sized and of a small file; the memory of one load. Prints
// figures beside their goals; passes or fails nothing.
//   loader_bench run FOLDER [--short]  makes the files in FOLDER and prints the tables;
//                             --short runs each fewer times, for a CI log
//   loader_bench load FILE    loads FILE as the updater does and exits (0: loaded)
//   loader_bench results FILE...  one line a file of what its load returns, for holding
//                             one build's loader against another's (diff their output)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// What the process allocates, for the memory of one load.
static size_t allocated = 0, live = 0, peak = 0;

void* operator new(size_t size)
{
    // The size rides in front of the block, so that delete can take it off live.
    void* block = std::malloc(size + 16);
    if (!block)
        throw std::bad_alloc();
    *static_cast<size_t*>(block) = size;
    allocated += size;
    live += size;
    peak = std::max(peak, live);
    return static_cast<char*>(block) + 16;
}

void operator delete(void* p) noexcept
{
    if (!p)
        return;
    void* block = static_cast<char*>(p) - 16;
    live -= *static_cast<size_t*>(block);
    std::free(block);
}

void operator delete(void* p, size_t) noexcept
{
    operator delete(p);
}

namespace {

struct Memory
{
    size_t allocated; // all a load allocated
    size_t peak;      // the most it held at once, the image it returns included
};

} // namespace

template <typename Load> static Memory MemoryOf(Load load)
{
    const size_t allocated_before = allocated;
    peak = live;
    const size_t live_before = live;
    load();
    return {allocated - allocated_before, peak - live_before};
}

// A small file: a few data records and the end-of-file record.
static std::string TinyFile()
{
    std::string text;
    unsigned char data[16];
    for (int a = 0x1000; a < 0x1040; a += 16) {
        for (int i = 0; i < 16; ++i)
            data[i] = (unsigned char)(a + i);
        text += Record(0, a, data, 16);
    }
    return text + Record(1, 0, nullptr, 0);
}

// Seconds a load of bytes from memory takes, the median of batches.
template <typename Load> static double SecondsPerLoad(Load load, int batches, int per_batch, bool& ok)
{
    std::vector<double> each;
    for (int b = 0; b < batches; ++b) {
        const auto start = Clock::now();
        for (int i = 0; i < per_batch; ++i)
            ok = load().loaded() && ok;
        each.push_back(std::chrono::duration<double>(Clock::now() - start).count() / per_batch);
    }
    return Median(each);
}

// quick: fewer runs of everything, for a CI log; the same rows.
static int Run(const std::string& self, const std::string& folder, bool quick)
{
    const std::string real = folder + "/real.hex", big = folder + "/big.hex", out = folder + "/out.bin";
    std::cout << "Making the files..." << std::endl;
    if (!MakeFiles(real, big)) {
        std::cerr << "cannot write the files in " << folder << "\n";
        return 2;
    }

    std::printf(
        "\nWhole processes, median of the runs, alternating (objcopy -I ihex -O binary FILE out.bin;\n"
        "loader_bench load FILE with its console to /dev/null). Goal: the 50 MB file at least\n"
        "5 times as fast as objcopy.\n\n");
    std::printf(
        "| file | size | runs | objcopy | objcopy MB/s | loader | loader MB/s | loader / objcopy |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    const struct
    {
        const char* name;
        std::string path;
        int runs;
    } files[] = {{"real-sized", real, quick ? 11 : 41}, {"50 MB, window rewritten", big, quick ? 3 : 7}};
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

    // Inside the process, as the window loads it: the file, and the same bytes from memory;
    // and a small file, whose load is all fixed costs. Goal: the small file in memory in
    // under 10 us.
    const auto loader = std::make_unique<HexLoader>();
    std::ifstream in(real, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* const real_data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::string tiny = TinyFile();
    const auto* const tiny_data = reinterpret_cast<const unsigned char*>(tiny.data());
    bool ok = true;
    const int real_loads = quick ? 51 : 201;
    const int batches = quick ? 11 : 41, per_batch = 2000;
    const struct
    {
        const char* reader;
        const char* input;
        double seconds;
    } rows[] = {
        {"HexLoader::LoadFile", "real-sized",
         SecondsPerLoad([&] { return loader->LoadFile(real.c_str()); }, real_loads, 1, ok)},
        {"HexLoader::LoadData", "real-sized",
         SecondsPerLoad([&] { return loader->LoadData(real_data, bytes.size()); }, real_loads, 1, ok)},
        {"HexLoader::LoadData", "small",
         SecondsPerLoad([&] { return loader->LoadData(tiny_data, tiny.size()); }, batches, per_batch, ok)},
        {"LoadHexData (a loader each load)", "small",
         SecondsPerLoad([&] { return LoadHexData(tiny_data, tiny.size()); }, batches, per_batch, ok)},
    };
    std::printf("\nIn the process, median of the loads (the small ones timed %d at a time): real-sized file "
                "%.0f KB, small file %zu bytes (4 records of 16 bytes and the end):\n\n",
                per_batch, bytes.size() / 1e3, tiny.size());
    std::printf("| reader | file | per load | loads a second |\n|---|---|---|---|\n");
    for (const auto& r : rows)
        std::printf("| %s | %s | %.2f us | %.0f |\n", r.reader, r.input, r.seconds * 1e6, 1 / r.seconds);

    // What one load allocates, against what it reads: a loader of its own each time, as the
    // command line and the window's start-up load.
    const struct
    {
        const char* input;
        std::string path;
    } loads[] = {{"small", folder + "/small.hex"}, {"real-sized", real}, {"50 MB", big}};
    if (!WriteFile(loads[0].path, tiny))
        return 2;
    std::printf("\nMemory of one load from its file by LoadHexFile. Goal: in proportion to the "
                "input (the image it returns included):\n\n");
    std::printf("| file | size | allocated | most held at once |\n|---|---|---|---|\n");
    for (const auto& l : loads) {
        const Memory m = MemoryOf([&] { ok = LoadHexFile(l.path.c_str()).loaded() && ok; });
        std::printf("| %s | %lld bytes | %zu bytes | %zu bytes |\n", l.input, (long long)FileSize(l.path),
                    m.allocated, m.peak);
    }
    return ok ? 0 : 1;
}

// FNV-1a: enough to tell two outcomes apart.
static uint64_t Hash(const void* data, size_t size, uint64_t h = 14695981039346656037ull)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

static uint64_t Hash(const std::string& s, uint64_t h = 14695981039346656037ull)
{
    return Hash(s.data(), s.size(), h);
}

// Everything a load returns, in one line.
static std::string Describe(const LoadResult& r)
{
    std::ostringstream line;
    line << "loaded=" << r.loaded() << " code=" << int(r.refusal.code) << " line=" << r.refusal.line
         << " reason=" << std::hex << Hash(r.refusal.reason) << std::dec << " opened=" << r.opened
         << " hex=" << r.is_hex << " end=" << r.end_record_seen << " low=" << r.lowest_address
         << " high=" << r.highest_address << " console=" << std::hex << Hash(r.console) << std::dec;
    uint64_t warnings = Hash("");
    for (const LoadWarning& w : r.warnings) {
        const int64_t fields[] = {w.kind, w.line, w.other_line, w.address, w.count};
        warnings = Hash(w.text, Hash(fields, sizeof fields, warnings));
    }
    line << " warnings=" << r.warnings.size() << ":" << std::hex << warnings << std::dec;
    if (const Firmware* f = r.image ? &*r.image : nullptr)
        line << " start=" << f->start_address << " length=" << f->length << " hdr=" << f->hdr_byte_1 << ","
             << f->hdr_byte_2 << " checksum=" << f->checksum << " bytes=" << std::hex
             << Hash(f->bytes.data(), f->bytes.size()) << " description=" << Hash(f->description) << std::dec;
    return line.str();
}

// Each file loaded from memory and from its path by one loader, in the order given, so
// that what a load leaves behind shows in the next one too.
static int Results(int count, char** paths)
{
    const auto loader = std::make_unique<HexLoader>();
    for (int i = 0; i < count; ++i) {
        std::ifstream in(paths[i], std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string memory =
            Describe(loader->LoadData(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
        const std::string file = Describe(loader->LoadFile(paths[i]));
        std::cout << paths[i] << " " << memory << (file == memory ? " file=same" : " file: " + file) << "\n";
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "results") == 0)
        return Results(argc - 2, argv + 2);
    if (argc == 3 && std::strcmp(argv[1], "load") == 0) {
        // Printed as the window prints it.
        const LoadResult load = LoadHexFile(argv[2]);
        std::fwrite(load.console.data(), 1, load.console.size(), stdout);
        return load.loaded() ? 0 : 1;
    }
    const bool quick = argc == 4 && std::strcmp(argv[3], "--short") == 0;
    if ((argc == 3 || quick) && std::strcmp(argv[1], "run") == 0) {
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0)
            return 2;
        self[n] = '\0';
        return Run(self, argv[2], quick);
    }
    std::cerr << "usage: loader_bench run FOLDER [--short] | loader_bench load FILE | loader_bench results "
                 "FILE...\n";
    return 2;
}
