// What the updater takes from the C++ runtime that a Windows build can get wrong:
// posix-threads std::thread, waits with a deadline, and non-ASCII paths.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

TEST(Runtime, ThreadHandsResultBackThroughConditionVariable)
{
    std::mutex m;
    std::condition_variable cv;
    int value = 0;
    std::thread worker([&] {
        std::lock_guard<std::mutex> lock(m);
        value = 42;
        cv.notify_one();
    });
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return value != 0; }));
    lock.unlock();
    worker.join();
    EXPECT_EQ(value, 42);
}

TEST(Runtime, DeadlineWaitNeitherWakesEarlyNorOversleeps)
{
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock<std::mutex> lock(m);
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(150);
    while (cv.wait_until(lock, deadline) != std::cv_status::timeout) {
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(150));
    EXPECT_LT(waited, std::chrono::seconds(2));
}

TEST(Runtime, NonAsciiFolderHoldsAFileThatIsFoundAgain)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / fs::u8path(u8"tarvin-prüfung-ß-音");
    fs::remove_all(folder);
    ASSERT_TRUE(fs::create_directories(folder));
    const fs::path file = folder / fs::u8path(u8"Tarvin-é.hex");
    // Binary, as an exported image must be: text mode would write CR LF here.
    {
        std::ofstream(file, std::ios::binary) << ":00000001FF\n";
    }
    std::ifstream in(file);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, ":00000001FF");
    EXPECT_TRUE(fs::equivalent(file, folder / ".." / folder.filename() / file.filename()));
    EXPECT_EQ(fs::file_size(file), 12u);
    in.close();
    fs::remove_all(folder);
}
