// The CD drive test double, met through the real libcdio: the binary starts itself again with
// the double preloaded and its node, control file and log in a scratch folder of its own.
// cdio.h first: the other libcdio headers need its types.
#include <cdio/cdio.h>

#include <cdio/audio.h>
#include <cdio/mmc.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <linux/netlink.h>
#include <poll.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cdrom_double/double_samples.h"

namespace {

namespace fs = std::filesystem;

// An unset variable reads as an empty string, so main can use one check to tell the first start
// from the restarted one.
std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string node() {
    return env("TONDEL_CDROM_DOUBLE_DEVICE");
}

// The control file is replaced whole (a new inode), so that the double sees every change.
void control(const std::string& text) {
    const std::string path = env("TONDEL_CDROM_DOUBLE_CONTROL");
    const std::string next = path + ".new";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file. The rename below therefore puts a complete text in place in one step, and a reader
    // finds either the old settings or the new ones, not half a line.
    std::ofstream(next) << text;
    fs::rename(next, path);
}

// A missing log gives an empty string, since the stream then has nothing to hand over. That is the
// normal state just after clearLog.
std::string logText() {
    std::ifstream in(env("TONDEL_CDROM_DOUBLE_LOG"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void clearLog() {
    // Removing the file is enough to empty the log, because Log::line opens it with O_CREAT for
    // each line and so makes it anew. A log that does not exist yet is no error for fs::remove.
    fs::remove(env("TONDEL_CDROM_DOUBLE_LOG"));
}

// libcdio's conversion counts the 150 sectors of the pregap, while the tests count from the first
// sector after it. For 1:02:00 it gives 62 * 75 = 4650, and taking off 150 leaves sector 4500.
int32_t lbaOf(const msf_t& msf) {
    return cdio_msf_to_lba(&msf) - CDIO_PREGAP_SECTORS;
}

// The inverse of lbaOf: sector 4500 becomes 4650 with the pregap, which is 62 seconds, or 1:02:00.
msf_t msfOf(int32_t lba) {
    msf_t msf;
    cdio_lba_to_msf(lba + CDIO_PREGAP_SECTORS, &msf);
    return msf;
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The bytes a read of `sectors` sectors from `lba` should return, 2,352 to a sector. They are
// computed from the sector number, so a read that comes back shifted by even one sector no longer
// matches.
std::vector<uint8_t> expectedAudio(int32_t lba, int sectors) {
    std::vector<uint8_t> out(static_cast<size_t>(sectors) * CDIO_CD_FRAMESIZE_RAW);
    for (int i = 0; i < sectors; ++i) {
        cdrom_double::fillAudioSector(lba + i,
                                      &out[static_cast<size_t>(i) * CDIO_CD_FRAMESIZE_RAW]);
    }
    return out;
}

// Each test starts from a closed tray holding the default disc, with nothing injected.
class CdromDouble : public ::testing::Test {
  protected:
    void SetUp() override {
        control("tray closed\ndisc 0,4500,9000,13500\n");
        // This must come before cdio_open: an unlock is refused while the drive is open more than
        // once, and the lock a previous test set would still hold.
        unlockDoor();
        // The log is cleared after the unlock and before the open, so a test's log begins with
        // libcdio's own opening of the drive.
        clearLog();
        cdio = cdio_open(node().c_str(), DRIVER_LINUX);
        ASSERT_NE(cdio, nullptr);
        // Asking once uses up a change that the control file above may have caused, so that a test
        // sees the changes it makes itself.
        cdio_get_media_changed(cdio);
    }
    void TearDown() override {
        // A test that has ejected or destroyed the handle leaves null here. The handle is closed
        // before the unlock, which needs the drive to have no other open.
        if (cdio) cdio_destroy(cdio);
        unlockDoor();
    }

    static void unlockDoor() {
        // O_NONBLOCK lets the open succeed without a disc, so the door can be unlocked whatever
        // state the test left. A refused open is passed over, as there is then nothing to unlock
        // through.
        const int fd = open(node().c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) return;
        ioctl(fd, CDROM_LOCKDOOR, 0);
        close(fd);
    }

    // A status ioctl on a descriptor of the test's own, as a player without libcdio calls.
    static int driveIoctl(unsigned long request) {
        // The open is non-blocking because one for data would close an open tray, or fail without
        // a disc, and so disturb the very state being asked about.
        const int fd = open(node().c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) return -1;
        const int result = ioctl(fd, request, CDSL_CURRENT);
        // NotCdromIsAPlainCharacterDevice reads errno after this function returns, so nothing that
        // may set errno belongs between the ioctl and the return except this close.
        close(fd);
        return result;
    }

    // Asking has an effect: the end of play is reported as completed to the first query and as no
    // status to the next. A test that needs several fields of one answer must keep the returned
    // value. EXPECT is used because ASSERT cannot stand in a function that returns a value.
    cdio_subchannel_t subchannel() {
        cdio_subchannel_t sc{};
        EXPECT_EQ(cdio_audio_read_subchannel(cdio, &sc), DRIVER_OP_SUCCESS);
        return sc;
    }

    // Reopens after a change at the drive: libcdio reads the TOC once, when it opens.
    void reopen() {
        cdio_destroy(cdio);
        cdio = cdio_open(node().c_str(), DRIVER_LINUX);
        ASSERT_NE(cdio, nullptr);
    }

    // Owned by the fixture. A test that closes the handle early must set this to null, or TearDown
    // destroys it a second time.
    CdIo_t* cdio = nullptr;
};

// The node is a link to /dev/full, a character device, so a block device in these answers can come
// from the double alone. The stat calls are tried one by one because each is an entry point of its
// own that has to be interposed.
TEST_F(CdromDouble, NodeIsACdromBlockDeviceToEveryStat) {
    struct stat st {};
    ASSERT_EQ(stat(node().c_str(), &st), 0);
    EXPECT_TRUE(S_ISBLK(st.st_mode));
    EXPECT_EQ(st.st_rdev, makedev(11, 0));
    ASSERT_EQ(lstat(node().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link itself stays a link";
    const int fd = open(node().c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fstat(fd, &st), 0);
    EXPECT_TRUE(S_ISBLK(st.st_mode));
    close(fd);
    struct statx stx {};
    ASSERT_EQ(statx(AT_FDCWD, node().c_str(), 0, STATX_BASIC_STATS, &stx), 0);
    EXPECT_TRUE(S_ISBLK(stx.stx_mode));
    EXPECT_EQ(stx.stx_rdev_major, 11U);
    // The entry point of programs built against glibc before 2.33, found as they find it.
    using Xstat = int (*)(int, const char*, struct stat*);
    // Before glibc 2.33, stat was a small wrapper compiled into the program that called __xstat
    // with a version number in front. Current headers no longer declare it, so it is looked up by
    // name.
    const auto xstat = reinterpret_cast<Xstat>(dlsym(RTLD_DEFAULT, "__xstat"));
    ASSERT_NE(xstat, nullptr);
    ASSERT_EQ(xstat(1, node().c_str(), &st), 0);
    EXPECT_TRUE(S_ISBLK(st.st_mode));
    // Other files are left alone.
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// One disc and what libcdio and the ioctls should say of it. `disc` is written as in the control
// file: the start of each track, with a `d` after a data track's, then the lead-out. `starts` and
// `formats` have one entry for each track, so track t is at index t - 1.
struct TocCase {
    const char* name;
    const char* disc;
    discmode_t mode;
    int discStatus;
    std::vector<int32_t> starts;
    std::vector<track_format_t> formats;
    int32_t leadout;
};

// Deriving from the fixture as well keeps its SetUp and TearDown for the parameterized cases.
class CdromDoubleToc : public CdromDouble, public ::testing::WithParamInterface<TocCase> {};

TEST_P(CdromDoubleToc, LibcdioReadsTheDiscAsGiven) {
    const TocCase& c = GetParam();
    control(std::string("disc ") + c.disc + "\n");
    reopen();
    EXPECT_EQ(cdio_get_discmode(cdio), c.mode);
    EXPECT_EQ(driveIoctl(CDROM_DISC_STATUS), c.discStatus);
    ASSERT_EQ(cdio_get_first_track_num(cdio), 1);
    ASSERT_EQ(cdio_get_num_tracks(cdio), c.starts.size());
    for (track_t t = 1; t <= c.starts.size(); ++t) {
        EXPECT_EQ(cdio_get_track_lsn(cdio, t), c.starts[t - 1U]) << "track " << int{t};
        EXPECT_EQ(cdio_get_track_format(cdio, t), c.formats[t - 1U]) << "track " << int{t};
        msf_t msf;
        ASSERT_TRUE(cdio_get_track_msf(cdio, t, &msf));
        // The track's MSF includes the pregap, which lbaOf takes off, so it must agree with the
        // sector number read above.
        EXPECT_EQ(lbaOf(msf), c.starts[t - 1U]);
    }
    EXPECT_EQ(cdio_get_track_lsn(cdio, CDIO_CDROM_LEADOUT_TRACK), c.leadout);
    // The same TOC in LBA form, straight from the ioctl.
    const int fd = open(node().c_str(), O_RDONLY | O_NONBLOCK);
    cdrom_tocentry entry{};
    entry.cdte_track = CDROM_LEADOUT;
    entry.cdte_format = CDROM_LBA;
    ASSERT_EQ(ioctl(fd, CDROMREADTOCENTRY, &entry), 0);
    EXPECT_EQ(entry.cdte_addr.lba, c.leadout);
    // Track numbers start at 1, so the number of tracks is also the number of the last one. One
    // more than that is neither a track nor the lead-out and must be refused.
    entry.cdte_track = static_cast<__u8>(c.starts.size());
    ASSERT_EQ(ioctl(fd, CDROMREADTOCENTRY, &entry), 0);
    EXPECT_EQ(entry.cdte_addr.lba, c.starts.back());
    entry.cdte_track = static_cast<__u8>(c.starts.size() + 1);
    EXPECT_EQ(ioctl(fd, CDROMREADTOCENTRY, &entry), -1);
    close(fd);
}

// The cases cover audio alone, audio and data together, data alone, and a first track that does
// not start at sector 0. The last catches code that takes track 1 to start at 0: its start is 300
// sectors, or 0:04:00, in MSF. Its lead-out at 333000 is 74 minutes of audio.
INSTANTIATE_TEST_SUITE_P(
    Discs, CdromDoubleToc,
    ::testing::Values(TocCase{"ThreeAudio",
                              "0,4500,9000,13500",
                              CDIO_DISC_MODE_CD_DA,
                              CDS_AUDIO,
                              {0, 4500, 9000},
                              {TRACK_FORMAT_AUDIO, TRACK_FORMAT_AUDIO, TRACK_FORMAT_AUDIO},
                              13500},
                      TocCase{"Mixed",
                              "0,13500,27000d,40500",
                              CDIO_DISC_MODE_CD_MIXED,
                              CDS_MIXED,
                              {0, 13500, 27000},
                              {TRACK_FORMAT_AUDIO, TRACK_FORMAT_AUDIO, TRACK_FORMAT_DATA},
                              40500},
                      TocCase{"DataOnly",
                              "0d,20000",
                              CDIO_DISC_MODE_CD_DATA,
                              CDS_DATA_1,
                              {0},
                              {TRACK_FORMAT_DATA},
                              20000},
                      TocCase{"OneLongTrackAfterAGap",
                              "150,333000",
                              CDIO_DISC_MODE_CD_DA,
                              CDS_AUDIO,
                              {150},
                              {TRACK_FORMAT_AUDIO},
                              333000}),
    [](const ::testing::TestParamInfo<TocCase>& param) { return param.param.name; });

TEST_F(CdromDouble, TrayAndDiscStatusFollowTheDrive) {
    struct Case {
        const char* control;
        int drive;
        int disc;
    };
    // A tray held open reads as no disc to CDROM_DISC_STATUS, as the kernel's does.
    const Case cases[] = {
        {"tray closed\ndisc 0,4500,9000,13500\n", CDS_DISC_OK, CDS_AUDIO},
        {"tray closed\ndisc none\n", CDS_NO_DISC, CDS_NO_DISC},
        {"tray open\ndisc 0,4500,9000,13500\n", CDS_TRAY_OPEN, CDS_NO_DISC},
        {"tray open\ndisc none\n", CDS_TRAY_OPEN, CDS_NO_DISC},
    };
    for (const Case& c : cases) {
        control(c.control);
        EXPECT_EQ(driveIoctl(CDROM_DRIVE_STATUS), c.drive) << c.control;
        EXPECT_EQ(driveIoctl(CDROM_DISC_STATUS), c.disc) << c.control;
    }
    // No disc: the TOC cannot be read and an open for data fails.
    control("tray closed\ndisc none\n");
    // libcdio still opens the drive without a disc, and it is the track count that shows the TOC
    // could not be read.
    reopen();
    EXPECT_EQ(cdio_get_num_tracks(cdio), CDIO_INVALID_TRACK);
    // errno is cleared first so that a value left by an earlier call cannot pass for this open's
    // error.
    errno = 0;
    EXPECT_EQ(open(node().c_str(), O_RDONLY), -1);
    EXPECT_EQ(errno, ENOMEDIUM);
}

TEST_F(CdromDouble, AnOpenForDataClosesAnOpenTray) {
    control("tray open\n");
    // Without O_NONBLOCK this is an open for data, which needs a disc. It closes the tray first,
    // so the status below is disc ok although the control file says open.
    const int fd = open(node().c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT), CDS_DISC_OK);
    close(fd);
}

TEST_F(CdromDouble, AnalogPlayAdvancesWithTheClockAndStopsAtItsEnd) {
    msf_t start = msfOf(4500);
    msf_t end = msfOf(9000);
    ASSERT_EQ(cdio_audio_play_msf(cdio, &start, &end), DRIVER_OP_SUCCESS);
    // Taken once the play call has returned, so the time measured may be slightly shorter than the
    // time played. The two sectors of slack in the upper bound below allow for that.
    const auto began = std::chrono::steady_clock::now();
    cdio_subchannel_t sc = subchannel();
    EXPECT_EQ(sc.audio_status, CDIO_MMC_READ_SUB_ST_PLAY);
    // On the default disc sector 4500 is the first of track 2.
    EXPECT_EQ(sc.track, 2);
    EXPECT_EQ(sc.index, 1);
    const int32_t first = lbaOf(sc.abs_addr);
    EXPECT_GE(first, 4500);
    EXPECT_LE(first, 4500 + 38) << "within half a second of the start";
    sleepMs(400);
    sc = subchannel();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const int32_t later = lbaOf(sc.abs_addr);
    // 75 sectors a second, give or take a couple of sectors of rounding.
    EXPECT_GE(later - 4500, static_cast<int32_t>(0.4 * 75) - 2);
    // The clock was read after the position, so the elapsed time bounds it from above, however
    // late the sleep woke. With 0.41 seconds measured, the position may lie from 28 to 32 sectors
    // past 4500.
    EXPECT_LE(later - 4500, static_cast<int32_t>(seconds * 75) + 2);
    // Relative MSF counts from the track's start without the 2-second offset.
    EXPECT_EQ(cdio_msf_to_lba(&sc.rel_addr), later - 4500);

    // A short play ends: completed is reported once, then no status.
    start = msfOf(100);
    end = msfOf(110);
    ASSERT_EQ(cdio_audio_play_msf(cdio, &start, &end), DRIVER_OP_SUCCESS);
    // Ten sectors last 10 / 75 = 0.13 seconds, so play has ended well before the sleep does.
    sleepMs(300);
    sc = subchannel();
    EXPECT_EQ(sc.audio_status, CDIO_MMC_READ_SUB_ST_COMPLETED);
    EXPECT_EQ(lbaOf(sc.abs_addr), 110);
    EXPECT_EQ(subchannel().audio_status, CDIO_MMC_READ_SUB_ST_NO_STATUS);
    // The log names the MSF addresses with the pregap and without leading zeros: 4500 + 150 = 4650
    // frames is 1:2:0, and 9000 + 150 = 9150 is 2:2:0.
    EXPECT_NE(logText().find("CDROMPLAYMSF 1:2:0-2:2:0\n"), std::string::npos) << logText();
}

TEST_F(CdromDouble, PauseHoldsThePositionResumeGoesOnStopEnds) {
    msf_t start = msfOf(0);
    msf_t end = msfOf(13500);
    ASSERT_EQ(cdio_audio_play_msf(cdio, &start, &end), DRIVER_OP_SUCCESS);
    // About 11 sectors of play, so that the held position can be told from the start.
    sleepMs(150);
    ASSERT_EQ(cdio_audio_pause(cdio), DRIVER_OP_SUCCESS);
    cdio_subchannel_t sc = subchannel();
    EXPECT_EQ(sc.audio_status, CDIO_MMC_READ_SUB_ST_PAUSED);
    const int32_t held = lbaOf(sc.abs_addr);
    EXPECT_GT(held, 0);
    sleepMs(250);
    EXPECT_EQ(lbaOf(subchannel().abs_addr), held);

    ASSERT_EQ(cdio_audio_resume(cdio), DRIVER_OP_SUCCESS);
    sleepMs(250);
    sc = subchannel();
    EXPECT_EQ(sc.audio_status, CDIO_MMC_READ_SUB_ST_PLAY);
    // A quarter of a second is nearly 19 sectors, and 15 leaves room for rounding. Counting from
    // `held` shows that play went on from where it paused and did not start over.
    EXPECT_GE(lbaOf(sc.abs_addr), held + 15);

    ASSERT_EQ(cdio_audio_stop(cdio), DRIVER_OP_SUCCESS);
    // Unlike a play that reaches its end, a stopped one is not reported as completed.
    EXPECT_EQ(subchannel().audio_status, CDIO_MMC_READ_SUB_ST_NO_STATUS);
    // Nothing to pause or resume now, as a drive refuses.
    EXPECT_NE(cdio_audio_pause(cdio), DRIVER_OP_SUCCESS);
    EXPECT_NE(cdio_audio_resume(cdio), DRIVER_OP_SUCCESS);
}

TEST_F(CdromDouble, PlayIsRefusedOutsideTheAudio) {
    control("disc 0,13500,27000d,40500\n");
    reopen();
    struct Range {
        int32_t start;
        int32_t end;
    };
    // The first range lies in the data track, the second starts there and runs past the lead-out
    // at 40500, and the third ends before it starts.
    for (const Range& r : {Range{27000, 28000}, Range{40000, 41000}, Range{500, 400}}) {
        msf_t start = msfOf(r.start);
        msf_t end = msfOf(r.end);
        EXPECT_NE(cdio_audio_play_msf(cdio, &start, &end), DRIVER_OP_SUCCESS) << r.start;
    }
    // A refused play must leave no trace in the status, neither as playing nor as completed.
    EXPECT_EQ(subchannel().audio_status, CDIO_MMC_READ_SUB_ST_NO_STATUS);
}

TEST_F(CdromDouble, PlayByTrackCoversTheTracksAsked) {
    const int fd = open(node().c_str(), O_RDONLY | O_NONBLOCK);
    // First track and index, then last track and index: track 2 alone.
    cdrom_ti ti{2, 1, 2, 1};
    ASSERT_EQ(ioctl(fd, CDROMPLAYTRKIND, &ti), 0);
    cdrom_subchnl sc{};
    sc.cdsc_format = CDROM_LBA;
    ASSERT_EQ(ioctl(fd, CDROMSUBCHNL, &sc), 0);
    EXPECT_EQ(sc.cdsc_audiostatus, CDROM_AUDIO_PLAY);
    EXPECT_EQ(sc.cdsc_trk, 2);
    // In LBA form the addresses carry no pregap, so they compare with sector numbers directly. 38
    // sectors is half a second, the time allowed between the play and the query.
    EXPECT_GE(sc.cdsc_absaddr.lba, 4500);
    EXPECT_LT(sc.cdsc_reladdr.lba, 38);
    ti = {4, 1, 4, 1};
    EXPECT_EQ(ioctl(fd, CDROMPLAYTRKIND, &ti), -1) << "no track 4";
    sc.cdsc_format = 7;
    EXPECT_EQ(ioctl(fd, CDROMSUBCHNL, &sc), -1) << "neither MSF nor LBA";
    close(fd);
}

TEST_F(CdromDouble, VolumeIsKeptPerChannel) {
    // Four different levels, with both ends of the range among them, so that swapped or merged
    // channels would show.
    cdio_audio_volume_t volume{{200, 17, 0, 255}};
    ASSERT_EQ(cdio_audio_set_volume(cdio, &volume), DRIVER_OP_SUCCESS);
    cdio_audio_volume_t read{};
    ASSERT_EQ(cdio_audio_get_volume(cdio, &read), DRIVER_OP_SUCCESS);
    EXPECT_EQ(std::vector<int>(read.level, read.level + 4), (std::vector<int>{200, 17, 0, 255}));
    EXPECT_NE(logText().find("CDROMVOLCTRL 200,17,0,255"), std::string::npos);
}

// The kernel's rules: CDROMEJECT is refused (EBUSY) while the door is kept locked or while
// the drive is open more than once, and so is an unlock; the lock outlasts the descriptor
// that set it.
TEST_F(CdromDouble, EjectIsRefusedWhileLockedAndWhileOpenTwice) {
    // The door is locked through a descriptor that is closed at once, to show that the lock
    // belongs to the drive and not to the open.
    int fd = open(node().c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_EQ(ioctl(fd, CDROM_LOCKDOOR, 1), 0);
    close(fd);
    // libcdio's handle is a second open of the drive. With it gone, the refusal below can come
    // from the lock alone.
    cdio_destroy(cdio);
    cdio = nullptr;
    fd = open(node().c_str(), O_RDONLY | O_NONBLOCK);
    errno = 0;
    EXPECT_EQ(ioctl(fd, CDROMEJECT), -1);
    EXPECT_EQ(errno, EBUSY);
    ASSERT_EQ(ioctl(fd, CDROM_LOCKDOOR, 0), 0);
    // The door is unlocked by now, so this time the refusal comes from the second open.
    const int second = open(node().c_str(), O_RDONLY | O_NONBLOCK);
    errno = 0;
    EXPECT_EQ(ioctl(fd, CDROMEJECT), -1);
    EXPECT_EQ(errno, EBUSY);
    // Locking is allowed with two opens, though unlocking is not. The unlock further down
    // therefore has to wait until `second` is closed.
    EXPECT_EQ(ioctl(fd, CDROM_LOCKDOOR, 1), 0);
    errno = 0;
    EXPECT_EQ(ioctl(fd, CDROM_LOCKDOOR, 0), -1) << "unlocking needs the only open";
    EXPECT_EQ(errno, EBUSY);
    close(second);
    ASSERT_EQ(ioctl(fd, CDROM_LOCKDOOR, 0), 0);
    ASSERT_EQ(ioctl(fd, CDROMEJECT), 0);
    EXPECT_EQ(ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT), CDS_TRAY_OPEN);
    ASSERT_EQ(ioctl(fd, CDROMCLOSETRAY), 0);
    EXPECT_EQ(ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT), CDS_DISC_OK);
    close(fd);
}

// libcdio's eject opens the drive a second time, read-write, and when CDROMEJECT is refused
// falls back to the drive's own commands (PREVENT ALLOW MEDIUM REMOVAL off, START STOP UNIT
// eject), which pass the kernel's lock: the tray opens although the door was locked.
TEST_F(CdromDouble, LibcdiosEjectFallsBackToPacketsPastTheLock) {
    int fd = open(node().c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_EQ(ioctl(fd, CDROM_LOCKDOOR, 1), 0);
    close(fd);
    clearLog();
    // libcdio destroys the handle and sets the pointer to null, which also tells TearDown that
    // nothing is left to close.
    ASSERT_EQ(cdio_eject_media(&cdio), DRIVER_OP_SUCCESS);
    EXPECT_EQ(cdio, nullptr);
    EXPECT_EQ(driveIoctl(CDROM_DRIVE_STATUS), CDS_TRAY_OPEN);
    // The lines are matched as one unbroken run, so a further command among them or another order
    // fails the test.
    EXPECT_NE(logText().find("OPEN rdwr nonblock\nCDROM_DRIVE_STATUS\nCDROMEJECT -> EBUSY\n"
                             "PREVENTALLOW 0\nSTARTSTOP eject\n"),
              std::string::npos)
        << logText();
    // Closing goes by CDROMCLOSETRAY when the tray is open.
    ASSERT_EQ(cdio_close_tray(node().c_str(), nullptr), DRIVER_OP_SUCCESS);
    EXPECT_EQ(driveIoctl(CDROM_DRIVE_STATUS), CDS_DISC_OK);
    EXPECT_NE(logText().find("CDROMCLOSETRAY\n"), std::string::npos);
}

// Past the kernel, the drive itself refuses to eject while removal is prevented.
TEST_F(CdromDouble, StartStopEjectIsRefusedWhileRemovalIsPrevented) {
    const int fd = open(node().c_str(), O_RDWR | O_NONBLOCK);
    // Sends a packet that carries no data and returns 0, or the sense packed into one number: key
    // 5, code 53h and qualifier 02h give 0x055302. Both commands used here keep their flags in
    // byte 4, so the other bytes stay zero.
    const auto packet = [fd](uint8_t opcode, uint8_t byte4) {
        cdrom_generic_command cgc{};
        request_sense sense{};
        cgc.cmd[0] = opcode;
        cgc.cmd[4] = byte4;
        cgc.sense = &sense;
        const int rc = ioctl(fd, CDROM_SEND_PACKET, &cgc);
        return rc == 0 ? 0 : sense.sense_key << 16 | sense.asc << 8 | sense.ascq;
    };
    ASSERT_EQ(packet(0x1E, 1), 0);
    // Byte 4 of 1Bh holds LoEj in bit 1 and Start in bit 0. 0x02 therefore ejects, and 0x03 below
    // loads.
    EXPECT_EQ(packet(0x1B, 0x02), 0x055302);
    EXPECT_EQ(ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT), CDS_DISC_OK);
    ASSERT_EQ(packet(0x1E, 0), 0);
    EXPECT_EQ(packet(0x1B, 0x02), 0);
    EXPECT_EQ(ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT), CDS_TRAY_OPEN);
    EXPECT_EQ(packet(0x1B, 0x03), 0);
    EXPECT_EQ(ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT), CDS_DISC_OK);
    close(fd);
}

TEST_F(CdromDouble, ATrayOpenedByHandStopsPlay) {
    msf_t start = msfOf(0);
    msf_t end = msfOf(4500);
    ASSERT_EQ(cdio_audio_play_msf(cdio, &start, &end), DRIVER_OP_SUCCESS);
    control("tray open\n");
    cdio_subchannel_t sc{};
    EXPECT_NE(cdio_audio_read_subchannel(cdio, &sc), DRIVER_OP_SUCCESS);
    control("tray closed\n");
    // Closing the tray again brings the disc back but not the play.
    EXPECT_EQ(subchannel().audio_status, CDIO_MMC_READ_SUB_ST_NO_STATUS);
}

TEST_F(CdromDouble, MediaChangedIsReportedOnceAfterADiscChange) {
    // SetUp has already used up the change made by its own control file.
    EXPECT_EQ(cdio_get_media_changed(cdio), 0);
    control("disc 0,9000,18000\n");
    EXPECT_EQ(cdio_get_media_changed(cdio), 1);
    EXPECT_EQ(cdio_get_media_changed(cdio), 0);
    reopen();
    EXPECT_EQ(cdio_get_num_tracks(cdio), 2);
    // The same disc written again is no change.
    control("disc 0,9000,18000\n# again\n");
    EXPECT_EQ(cdio_get_media_changed(cdio), 0);
    // Taking the disc out is a change too, not just putting another in.
    control("disc none\n");
    EXPECT_EQ(cdio_get_media_changed(cdio), 1);
}

// Uses plain open, one of the calls the double interposes, so that the double can answer for a
// path under /sys. One read of 256 bytes is enough for the single short lines expected. Failure
// returns a word that none of the expected texts equals.
std::string fileText(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "unreadable";
    char text[256];
    const ssize_t size = read(fd, text, sizeof text);
    close(fd);
    return size < 0 ? "unreadable" : std::string(text, static_cast<size_t>(size));
}

// The next uevent within `ms`, or "" when none came.
std::string nextUevent(int fd, int ms) {
    pollfd watched{fd, POLLIN, 0};
    // A timeout gives 0 and an error -1, and both count as no event. The call returns as soon as a
    // message arrives, so a long limit costs time only when nothing comes.
    if (poll(&watched, 1, ms) != 1) return "";
    char message[4096];
    const ssize_t size = recv(fd, message, sizeof message, 0);
    // The length is passed explicitly because the fields are separated by zero bytes, and a string
    // built from the pointer alone would end after the first.
    return size > 0 ? std::string(message, static_cast<size_t>(size)) : "";
}

// As the kernel's block layer for an sr disk it polls: its sysfs events files, and a uevent
// for each change of medium made at the drive, none for an empty tray.
TEST_F(CdromDouble, TheKernelsMediaEventsComeOnTheUeventSocket) {
    EXPECT_EQ(fileText("/sys/dev/block/11:0/events"), "media_change eject_request\n");
    EXPECT_EQ(fileText("/sys/dev/block/11:0/events_poll_msecs"), "2000\n");
    const int fd =
        socket(AF_NETLINK, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    ASSERT_GE(fd, 0);
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = 1;
    // The socket must be bound before the first change at the drive, since messages go to the
    // sockets subscribed at that moment.
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(nextUevent(fd, 200), "") << "nothing changed";

    // The disc is still in the tray, but opening it takes the medium away from the drive, which
    // counts as a change.
    control("tray open\ndisc 0,4500,9000,13500\n");
    const std::string message = nextUevent(fd, 2000);
    const std::string fields[] = {"change@/devices/cdrom_double/block/sr0",
                                  "ACTION=change",
                                  "SUBSYSTEM=block",
                                  "DISK_MEDIA_CHANGE=1",
                                  "MAJOR=11",
                                  "MINOR=0"};
    for (const std::string& field : fields) {
        // Matching the zero byte as well makes the field end there, so that MAJOR=11 does not also
        // accept MAJOR=110.
        EXPECT_NE(message.find(field + '\0'), std::string::npos) << field;
    }
    EXPECT_EQ(message.find(fields[0]), 0u) << "the header comes first";
    control("tray open\ndisc 0,4500,9000,13500\n# written again\n");
    EXPECT_EQ(nextUevent(fd, 300), "") << "no change, no event";
    control("tray open\ndisc none\n");
    EXPECT_NE(nextUevent(fd, 2000), "") << "the disc taken out";
    control("tray closed\ndisc none\n");
    EXPECT_EQ(nextUevent(fd, 300), "") << "an empty tray closed";

    // A disc going in would raise an event if the kernel polled, so the silence is down to the
    // setting.
    control("tray closed\ndisc 0,4500\nkernelpoll off\n");
    EXPECT_EQ(nextUevent(fd, 300), "") << "a kernel that does not poll tells nothing";
    EXPECT_EQ(fileText("/sys/dev/block/11:0/events_poll_msecs"), "0\n");
    // The disc and tray stay the same and the interval alone changes.
    control("tray closed\ndisc 0,4500\nkernelpoll 500\n");
    EXPECT_EQ(fileText("/sys/dev/block/11:0/events_poll_msecs"), "500\n");
    close(fd);
}

// The cdda reader's plain reads, as cmus reads.
TEST_F(CdromDouble, CddaReadsReturnTheDoublesSamples) {
    cdrom_drive_t* drive = cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_FORGETIT, nullptr);
    ASSERT_NE(drive, nullptr);
    ASSERT_EQ(cdio_cddap_open(drive), 0);
    EXPECT_EQ(cdio_cddap_tracks(drive), 3);
    // Apart from the start of the disc and of track 2, the places are a run that crosses from
    // track 1 into track 2 at 4500, and the last ten sectors, which end exactly at the lead-out.
    for (const int32_t lba : {0, 4499, 4500, 13500 - 10}) {
        std::vector<uint8_t> buffer(10 * CDIO_CD_FRAMESIZE_RAW);
        ASSERT_EQ(cdio_cddap_read(drive, buffer.data(), lba, 10), 10) << lba;
        EXPECT_TRUE(buffer == expectedAudio(lba, 10)) << "at " << lba;
    }
    EXPECT_NE(logText().find("READCD 4500 x10"), std::string::npos) << logText();
    // This frees the reader but leaves the libcdio handle, which TearDown still has to destroy.
    cdio_cddap_close_no_free_cdio(drive);
}

TEST_F(CdromDouble, ParanoiaReadsReturnTheDoublesSamples) {
    cdrom_drive_t* drive = cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_FORGETIT, nullptr);
    ASSERT_NE(drive, nullptr);
    ASSERT_EQ(cdio_cddap_open(drive), 0);
    cdrom_paranoia_t* paranoia = cdio_paranoia_init(drive);
    // The exclusive or takes NEVERSKIP out of the full mode, so a sector that cannot be verified
    // is given up after the retries allowed below rather than tried without end.
    cdio_paranoia_modeset(paranoia, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    // Thirty sectors from 4490 run to 4519, so the read passes the track boundary at 4500.
    const int32_t first = 4490;
    cdio_paranoia_seek(paranoia, first, SEEK_SET);
    for (int i = 0; i < 30; ++i) {
        const int16_t* samples = cdio_paranoia_read_limited(paranoia, nullptr, 3);
        ASSERT_NE(samples, nullptr);
        const std::vector<uint8_t> expected = expectedAudio(first + i, 1);
        ASSERT_EQ(std::memcmp(samples, expected.data(), expected.size()), 0) << "sector " << i;
    }
    cdio_paranoia_free(paranoia);
    cdio_cddap_close_no_free_cdio(drive);
}

TEST_F(CdromDouble, AReadErrorFailsThoseSectorsOnly) {
    control("readerror 200\nreaderror 300-302\n");
    std::vector<uint8_t> buffer(CDIO_CD_FRAMESIZE_RAW * 4);
    // The range in the control file includes both its ends: 300 and 302 fail, while 299 and 303
    // below are read.
    for (const int32_t lba : {200, 300, 302}) {
        EXPECT_NE(cdio_read_audio_sectors(cdio, buffer.data(), lba, 1), DRIVER_OP_SUCCESS) << lba;
    }
    // Sectors 198 to 201 include the bad one. readCd stops at the third and reports two sectors
    // transferred, but the read as a whole still fails for the caller.
    EXPECT_NE(cdio_read_audio_sectors(cdio, buffer.data(), 198, 4), DRIVER_OP_SUCCESS);
    for (const int32_t lba : {199, 201, 299, 303}) {
        ASSERT_EQ(cdio_read_audio_sectors(cdio, buffer.data(), lba, 1), DRIVER_OP_SUCCESS) << lba;
        EXPECT_EQ(std::memcmp(buffer.data(), expectedAudio(lba, 1).data(), CDIO_CD_FRAMESIZE_RAW),
                  0);
    }
    EXPECT_NE(logText().find("READCD 200 x1 sense 3/11/00 -> EIO"), std::string::npos) << logText();
    // Taken out of the file, the sector reads again.
    control("# healed\n");
    EXPECT_EQ(cdio_read_audio_sectors(cdio, buffer.data(), 200, 1), DRIVER_OP_SUCCESS);
}

TEST_F(CdromDouble, DigitalAudioReadsOfADataTrackFailAsADrivesDo) {
    // There is no reopen, so libcdio still holds the TOC of the default disc. The refusals and the
    // successful read of 26999, the last audio sector, are thus the drive's own answers.
    control("disc 0,13500,27000d,40500\n");
    std::vector<uint8_t> buffer(CDIO_CD_FRAMESIZE_RAW);
    EXPECT_NE(cdio_read_audio_sectors(cdio, buffer.data(), 27000, 1), DRIVER_OP_SUCCESS);
    // The lead-out at 40500 is the first sector after the disc's last, 40499.
    EXPECT_NE(cdio_read_audio_sectors(cdio, buffer.data(), 40500, 1), DRIVER_OP_SUCCESS)
        << "past the lead-out";
    EXPECT_EQ(cdio_read_audio_sectors(cdio, buffer.data(), 26999, 1), DRIVER_OP_SUCCESS);
}

TEST_F(CdromDouble, OpenErrorsAreTheOnesAsked) {
    for (const char* name : {"EACCES", "EBUSY", "ENOENT", "ENXIO"}) {
        control(std::string("openerror ") + name + "\n");
        errno = 0;
        EXPECT_EQ(open(node().c_str(), O_RDONLY | O_NONBLOCK), -1);
        // strerrorname_np is a glibc extension that gives the symbolic name, so the name written
        // to the control file can be compared as it is.
        EXPECT_STREQ(strerrorname_np(errno), name);
        EXPECT_EQ(cdio_open(node().c_str(), DRIVER_LINUX), nullptr) << name;
    }
    // An empty control file lifts the error, which also lets TearDown open the node again.
    control("");
    const int fd = open(node().c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_GE(fd, 0);
    close(fd);
}

TEST_F(CdromDouble, NotCdromIsAPlainCharacterDevice) {
    control("notcdrom\n");
    struct stat st {};
    ASSERT_EQ(stat(node().c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_NE(major(st.st_rdev), 11U);
    EXPECT_EQ(driveIoctl(CDROM_DRIVE_STATUS), -1);
    EXPECT_EQ(errno, ENOTTY);
    reopen();
    EXPECT_EQ(cdio_get_num_tracks(cdio), CDIO_INVALID_TRACK);
    // (cdio_cddap_identify, which opens the drive itself, leaks its handle when it refuses.)
    EXPECT_EQ(cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_FORGETIT, nullptr), nullptr);
}

TEST_F(CdromDouble, AMalformedControlLineIsLoggedAndLeavesTheDriveAsItWas) {
    // In order: starts that descend, a lead-out with no track, a data mark on the lead-out, a
    // start that is no number, no list at all, a reversed range, an error name not taken, an
    // unknown tray state and an unknown word.
    for (const char* line : {"disc 4500,0", "disc 0", "disc 0,100d", "disc 0,x,200", "disc",
                             "readerror 9-3", "openerror EPERM", "tray ajar", "eject"}) {
        control(std::string(line) + "\n");
        EXPECT_EQ(driveIoctl(CDROM_DRIVE_STATUS), CDS_DISC_OK) << line;
        EXPECT_EQ(cdio_get_media_changed(cdio), 0) << line;
        // The log is not cleared between the lines, so the newline is part of the match: the bare
        // "disc" would otherwise be found in the earlier "disc 4500,0".
        EXPECT_NE(logText().find(std::string("CONTROL? ") + line + "\n"), std::string::npos)
            << line;
    }
    // The TOC is read afresh to show that none of the malformed disc lines replaced the default
    // disc.
    reopen();
    EXPECT_EQ(cdio_get_num_tracks(cdio), 3);
}

TEST_F(CdromDouble, UnknownRequestsFailWithEio) {
    const int fd = open(node().c_str(), O_RDONLY | O_NONBLOCK);
    errno = 0;
    EXPECT_EQ(ioctl(fd, CDROMRESET), -1);
    EXPECT_EQ(errno, EIO);
    unsigned char buffer[64];
    cdrom_generic_command cgc{};
    // runPacket has no case for this command, so it falls to the default branch, which gives the
    // invalid operation code sense seen in the log below as 5/20/00.
    cgc.cmd[0] = 0xA4;  // REPORT KEY
    cgc.buffer = buffer;
    cgc.buflen = sizeof buffer;
    EXPECT_EQ(ioctl(fd, CDROM_SEND_PACKET, &cgc), -1);
    EXPECT_EQ(errno, EIO);
    close(fd);
    EXPECT_NE(logText().find("PACKET 0xa4 sense 5/20/00 -> EIO"), std::string::npos) << logText();
}

// SG_IO carries the same commands; a failure is a check condition in the header, with sense.
TEST_F(CdromDouble, SgIoReadsSectorsAndReportsCheckConditions) {
    control("readerror 301\n");
    const int fd = open(node().c_str(), O_RDWR | O_NONBLOCK);
    std::vector<uint8_t> data(2 * CDIO_CD_FRAMESIZE_RAW);
    uint8_t sense[32] = {};
    const auto readCd = [&](uint32_t lba) {
        // READ CD of two sectors. Byte 1 holds the sector type in bits 2 to 4, so 0x04 asks for
        // type 1, CD-DA, and 0x10 in byte 9 asks for user data without C2 bytes. Only the low 16
        // bits of the address are filled in, which limits this helper to sectors below 65536.
        uint8_t cdb[12] = {
            0xBE, 0x04, 0, 0, static_cast<uint8_t>(lba >> 8), static_cast<uint8_t>(lba), 0, 0,
            2,    0x10, 0, 0};
        sg_io_hdr_t h{};
        h.interface_id = 'S';
        h.dxfer_direction = SG_DXFER_FROM_DEV;
        h.cmd_len = sizeof cdb;
        h.cmdp = cdb;
        h.dxferp = data.data();
        h.dxfer_len = static_cast<unsigned>(data.size());
        h.sbp = sense;
        h.mx_sb_len = sizeof sense;
        // The ioctl returns 0 even when the drive refuses the command. Whether it worked is read
        // from the returned header.
        EXPECT_EQ(ioctl(fd, SG_IO, &h), 0);
        return h;
    };
    sg_io_hdr_t h = readCd(4499);
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(h.resid, 0);
    EXPECT_TRUE(data == expectedAudio(4499, 2));
    // Sectors 300 and 301, of which the second is bad.
    h = readCd(300);
    EXPECT_EQ(h.status, 0x02) << "check condition";
    EXPECT_EQ(h.info & SG_INFO_CHECK, SG_INFO_CHECK);
    // The checks below read the sense up to byte 12. Without this one they could pass or fail on
    // bytes that were not written by this command.
    ASSERT_GE(h.sb_len_wr, 14);
    EXPECT_EQ(sense[2] & 0x0F, 0x03) << "medium error";
    EXPECT_EQ(sense[12], 0x11);
    // fillSense puts the failed sector into bytes 3 to 6, highest byte first: 301 is 0x012D, so
    // they hold 0, 0, 1 and 0x2D.
    EXPECT_EQ((sense[3] << 24 | sense[4] << 16 | sense[5] << 8 | sense[6]), 301)
        << "the failed sector";
    // The sector before the failed one came through; the rest did not.
    EXPECT_EQ(h.resid, CDIO_CD_FRAMESIZE_RAW);
    EXPECT_EQ(std::memcmp(data.data(), expectedAudio(300, 1).data(), CDIO_CD_FRAMESIZE_RAW), 0);
    close(fd);
}

// The drive's process reads sectors in one thread while another asks where play is.
TEST_F(CdromDouble, ReadsAndSubchannelQueriesMayComeFromTwoThreads) {
    cdrom_drive_t* drive = cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_FORGETIT, nullptr);
    ASSERT_NE(drive, nullptr);
    ASSERT_EQ(cdio_cddap_open(drive), 0);
    msf_t start = msfOf(0);
    // The play lasts 13500 / 75 = 180 seconds, far longer than the reads, so the asking thread
    // should find it playing throughout.
    msf_t end = msfOf(13500);
    ASSERT_EQ(cdio_audio_play_msf(cdio, &start, &end), DRIVER_OP_SUCCESS);
    std::atomic<bool> done{false};
    // Failures are counted and checked after the join. A fatal assertion before it would leave the
    // function with the thread still running, and destroying a joinable std::thread ends the
    // program.
    std::atomic<int> bad{0};
    std::thread asker([&] {
        while (!done) {
            cdio_subchannel_t sc{};
            if (cdio_audio_read_subchannel(cdio, &sc) != DRIVER_OP_SUCCESS ||
                sc.audio_status != CDIO_MMC_READ_SUB_ST_PLAY) {
                ++bad;
            }
        }
    });
    std::vector<uint8_t> buffer(8 * CDIO_CD_FRAMESIZE_RAW);
    for (int32_t lba = 0; lba < 800; lba += 8) {
        if (cdio_cddap_read(drive, buffer.data(), lba, 8) != 8 || buffer != expectedAudio(lba, 8)) {
            ++bad;
        }
    }
    // This must come before the join, since the thread loops until it sees the flag.
    done = true;
    asker.join();
    EXPECT_EQ(bad, 0);
    cdio_cddap_close_no_free_cdio(drive);
}

// Makes a scratch folder with the node (a link to /dev/full), the control file and the log,
// and starts this binary again with the double preloaded.
[[noreturn]] void restartWithTheDouble(char** argv) {
    // An array and not a pointer to a literal, because mkdtemp writes the folder's real name over
    // the six X's.
    char scratch[] = "/tmp/tondel-cdrom-double-XXXXXX";
    if (!mkdtemp(scratch)) std::abort();
    const std::string dir = scratch;
    fs::create_symlink("/dev/full", dir + "/cdrom");
    setenv("TONDEL_CDROM_DOUBLE_DEVICE", (dir + "/cdrom").c_str(), 1);
    setenv("TONDEL_CDROM_DOUBLE_CONTROL", (dir + "/control").c_str(), 1);
    setenv("TONDEL_CDROM_DOUBLE_LOG", (dir + "/log").c_str(), 1);
    // Besides naming the folder, this variable marks the restarted process. main restarts while it
    // is empty, so without it the binary would go on starting itself.
    setenv("TONDEL_CDROM_DOUBLE_TEST_DIR", dir.c_str(), 1);
    setenv("LD_PRELOAD", TONDEL_CDROM_DOUBLE_PRELOAD, 1);
    // The dynamic linker reads LD_PRELOAD when a program starts, so setting it is not enough and
    // the binary has to be executed again. The same arguments go along, and execv returns only if
    // it fails.
    execv("/proc/self/exe", argv);
    std::perror("execv");
    std::abort();
}

}  // namespace

int main(int argc, char** argv) {
    // This comes before InitGoogleTest, which removes the options it knows from argv. The
    // restarted process needs them, a test filter for example.
    if (env("TONDEL_CDROM_DOUBLE_TEST_DIR").empty()) restartWithTheDouble(argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // The result is kept until the scratch folder is gone. remove_all does not follow links, so it
    // deletes the node itself and leaves /dev/full alone.
    fs::remove_all(env("TONDEL_CDROM_DOUBLE_TEST_DIR"));
    return result;
}
