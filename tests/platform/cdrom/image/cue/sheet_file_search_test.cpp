// The files a disc image opens, on files the tests write: a sheet's FILE found by its name
// in other letters or by its base name (and said so), what is not a plain file refused at
// once rather than waited on, and a sheet's files bounded.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "platform/cdrom/image/cue/sheet_file_search.h"
#include "platform/cdrom/open_disc.h"
#include "support/image_files.h"
#include "support/result_check.h"

namespace tondel::platform {
namespace {

using testing::failureOf;
using testing::ImageFolder;
using testing::knownPcm;
using testing::waveFile;

const std::string kTrack = "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";

// The first sector of the disc's audio: which file it came from shows in its samples.
std::vector<std::uint8_t> firstSector(const Disc& disc) {
    std::vector<std::uint8_t> out(kSectorBytes, 0xEE);
    disc.audio->read(150, out);
    return out;
}

std::vector<std::uint8_t> sectorOf(int file) {
    return knownPcm(file, 1);
}

TEST(SheetFiles, AFileNotWhereTheSheetSaysIsFoundByItsLettersOrItsBaseName) {
    ImageFolder folder;
    folder.write("album.bin", knownPcm(1, 75));
    folder.write("Both.bin", knownPcm(2, 75));
    folder.write("both.bin", knownPcm(3, 75));
    folder.write("song.wav", waveFile(knownPcm(4, 75)));
    std::filesystem::create_directory(folder / "Disc 1");
    folder.write("Disc 1/Track01.bin", knownPcm(5, 75));
    struct Case {
        std::string fileLine;
        int file;          // whose samples play
        std::string note;  // what the drive's status says of it
    };
    const Case cases[] = {
        {"FILE \"album.bin\" BINARY", 1, ""},
        {"FILE \"ALBUM.BIN\" BINARY", 1, "file album.bin found for ALBUM.BIN"},
        {"FILE \"C:\\Music\\album.bin\" BINARY", 1,
         "file album.bin found for C:\\\\Music\\\\album.bin"},
        {"FILE \"C:\\MUSIC\\Album.Bin\" BINARY", 1,
         "file album.bin found for C:\\\\MUSIC\\\\Album.Bin"},
        {"FILE \"/home/someone/rips/album.bin\" BINARY", 1,
         "file album.bin found for /home/someone/rips/album.bin"},
        {"FILE \"SONG.WAV\" WAVE", 4, "file song.wav found for SONG.WAV"},
        {"FILE \"Disc 1/TRACK01.BIN\" BINARY", 5,
         "file Disc 1/Track01.bin found for Disc 1/TRACK01.BIN"},
        {"FILE \"Disc 1\\track01.bin\" BINARY", 5,
         "file Disc 1/Track01.bin found for Disc 1\\\\track01.bin"},
        // One in the sheet's letters wins; else the first by name of those in other letters.
        {"FILE \"both.bin\" BINARY", 3, ""},
        {"FILE \"BOTH.BIN\" BINARY", 2, "file Both.bin found for BOTH.BIN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileLine);
        const std::string sheet = folder.write("sheet.cue", c.fileLine + "\n" + kTrack);
        const OpenedDisc opened = openDisc(sheet);
        ASSERT_TRUE(opened.ok()) << opened.error();
        EXPECT_EQ(firstSector(**opened), sectorOf(c.file));
        EXPECT_EQ((*opened)->fileNote, c.note);
    }
}

TEST(SheetFiles, ManyFilesFoundByOtherNamesAreSaidInOneLine) {
    ImageFolder folder;
    for (int t = 1; t <= 3; ++t) folder.write("t" + std::to_string(t) + ".bin", knownPcm(t, 75));
    std::string text;
    for (int t = 1; t <= 3; ++t) {
        text += "FILE T" + std::to_string(t) + ".BIN BINARY\n TRACK 0" + std::to_string(t) +
                " AUDIO\n  INDEX 01 00:00:00\n";
    }
    const OpenedDisc opened = openDisc(folder.write("three.cue", text));
    ASSERT_TRUE(opened.ok()) << opened.error();
    EXPECT_EQ((*opened)->fileNote, "file t1.bin found for T1.BIN and 2 more by other names");
    EXPECT_EQ((*opened)->leadOut, 150 + 3 * 75);
}

TEST(SheetFiles, AFileFoundNowhereIsNamedAsTheSheetWroteIt) {
    ImageFolder folder;
    folder.write("other.bin", knownPcm(1, 75));
    const std::string sheet =
        folder.write("gone.cue", "FILE \"C:\\Music\\Gone.bin\" BINARY\n" + kTrack);
    EXPECT_EQ(failureOf(openDisc(sheet)),
              sheet + ":1: " + (folder / "C:\\Music\\Gone.bin") + ": No such file or directory");
    // What is there by the sheet's name is used, even when it cannot serve.
    std::filesystem::create_directory(folder / "ALBUM.BIN");
    folder.write("album.bin", knownPcm(1, 75));
    const std::string dir = folder.write("dir.cue", "FILE ALBUM.BIN BINARY\n" + kTrack);
    EXPECT_EQ(failureOf(openDisc(dir)), dir + ":1: " + (folder / "ALBUM.BIN") + ": is a directory");
}

// Opens `value` on a thread; should the open wait on a named pipe, a writer is opened on
// each pipe to let it go, and the wait counts as a failure.
OpenedDisc openWithoutWaiting(const std::string& value, const std::vector<std::string>& pipes) {
    auto opening = std::async(std::launch::async, [value] { return openDisc(value); });
    if (opening.wait_for(std::chrono::seconds(3)) != std::future_status::ready) {
        ADD_FAILURE() << value << ": the open waits on a named pipe";
        for (const std::string& pipe : pipes) {
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
    }
    return opening.get();
}

TEST(SheetFiles, WhatIsNotAPlainFileIsRefusedAtOnce) {
    ImageFolder folder;
    const std::vector<std::string> pipes = {folder / "pipe.bin", folder / "pipe.cue",
                                            folder / "pipe.iso", folder / "pipe.nrg",
                                            folder / "pipe.wav"};
    for (const std::string& pipe : pipes) ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << pipe;
    const std::string bin = folder.write("bin.cue", "FILE pipe.bin BINARY\n" + kTrack);
    const std::string wav = folder.write("wav.cue", "FILE PIPE.WAV WAVE\n" + kTrack);
    const std::string device = folder.write("device.cue", "FILE /dev/null BINARY\n" + kTrack);
    struct Case {
        std::string value;
        std::string error;
    };
    const std::string pipe = ": is a named pipe, not a plain file";
    const Case cases[] = {
        {bin, bin + ":1: " + (folder / "pipe.bin") + pipe},
        {wav, wav + ":1: " + (folder / "pipe.wav") + pipe},
        {folder / "pipe.cue", folder / "pipe.cue" + pipe},
        {folder / "pipe.iso", folder / "pipe.iso" + pipe},
        {folder / "pipe.nrg", folder / "pipe.nrg" + pipe},
        {device, device + ":1: /dev/null: is a device, not a plain file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const OpenedDisc opened = openWithoutWaiting(c.value, pipes);
        EXPECT_EQ(failureOf(opened), c.error);
        EXPECT_FALSE(opened.ok());
    }
}

int openDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// A disc holds its files open while it is in: a sheet may name no more files than its
// 99 tracks need, however many lines it has.
TEST(SheetFiles, ASheetOpensNoMoreThan99Files) {
    ImageFolder folder;
    folder.write("a.bin", knownPcm(1, 75));
    std::string flood;
    while (flood.size() < (1 << 20) - 100) flood += "FILE a.bin BINARY\n";
    const std::string sheet = folder.write("flood.cue", flood + kTrack);
    const int before = openDescriptors();
    const OpenedDisc refused = openDisc(sheet);
    EXPECT_EQ(failureOf(refused), sheet + ":100: more than 99 FILEs");
    EXPECT_EQ(openDescriptors(), before);
    std::string most;
    for (int t = 1; t <= 99; ++t) {
        most += "FILE a.bin BINARY\n TRACK " + std::to_string(t) + " AUDIO\n  INDEX 01 00:00:00\n";
    }
    const OpenedDisc accepted = openDisc(folder.write("most.cue", most));
    ASSERT_TRUE(accepted.ok()) << accepted.error();
    EXPECT_EQ((*accepted)->tracks.size(), 99u);
    EXPECT_EQ((*accepted)->leadOut, 150 + 99 * 75);
}

}  // namespace
}  // namespace tondel::platform
