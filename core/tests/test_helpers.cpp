/*
 * Exercises core helpers with gtest: GBK conversion, the CArchive byte format and its sticky
 * failure state, Sptr reference counting, CSubject notification order, and CFileMgr's path,
 * line-reading and atomic-write routines. The fsync wrapper logs two things for each sync: whether
 * the descriptor is a folder, and whether the watched target path already exists. That lets a test
 * check the order of syncs around the rename. Several file tests fork a child that is killed or
 * resource-limited, then inspect from the parent what the write left in the folder.
 * GetFullFilePath results are compared under the CTempDir path, so that folder serves as the
 * program's base folder.
 */
#include "platform/system/archive.h"
#include "core/filemgr.h"
#include "platform/system/gbkcodec.h"
#include "core/sptr.h"
#include "core/subject.h"
#include "core/tests/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The test executable links with --wrap=fsync: every sync of WriteFileAtomic passes here first.
struct CSyncRecord {
    // True when the synced descriptor is a directory, as reported by fstat.
    bool m_bFolder;
    // Whether g_SyncTarget existed at the moment of the sync, which tells a sync before the rename
    // from one after it.
    bool m_bTargetExisted;
};
// Guards g_SyncRecords, since fsync may be reached from several threads at once, as in the
// concurrent rewrite test.
static std::mutex g_SyncMutex;
// Grows on every fsync in the process, so a test that inspects it clears it first.
static std::vector<CSyncRecord> g_SyncRecords;
// Set by a test before the write it watches; each recorded sync checks this path's existence.
static std::string g_SyncTarget;

extern "C" int __real_fsync(int fd);
extern "C" int __wrap_fsync(int fd)
{
    struct stat st {};
    fstat(fd, &st);
    std::lock_guard<std::mutex> lock(g_SyncMutex);
    // The record is taken before the real fsync runs, so the existence flag reflects the state
    // when the sync was requested.
    g_SyncRecords.push_back({S_ISDIR(st.st_mode), std::filesystem::exists(g_SyncTarget)});
    return __real_fsync(fd);
}

namespace {

TEST(GbkCodec, RoundTripsChineseAndReplacesWhatGbkCannotHold)
{
    EXPECT_EQ(Utf8ToGbk("日志 abc"), "\xC8\xD5\xD6\xBE abc");
    EXPECT_EQ(GbkToUtf8("\xC8\xD5\xD6\xBE abc"), "日志 abc");
    // A character GBK has no code for becomes a single '?'.
    EXPECT_EQ(Utf8ToGbk("a😀b"), "a?b");
    // A lead byte with no trail byte at the end of input becomes the replacement character.
    EXPECT_EQ(GbkToUtf8("a\xC8"), "a\xEF\xBF\xBD");  // truncated pair at the end
}

TEST(Archive, GoldenBytesOfEachValueKind)
{
    CArchive ar;
    ar.WriteInt(-1);
    ar.WriteDouble(-0.5);
    ar.WriteBool(true);
    ar.WriteColor(0x00FF3F00);
    ar.WriteString("日");
    // Pins the exact encoding of every value kind, so a change to the width or byte order of any
    // Write call breaks this test.
    EXPECT_EQ(ar.Bytes(), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xE0, 0xBF, 0x01, 0x00, 0x3F,
                                                0xFF, 0x00, 0x02, 0xC8, 0xD5}));
    // Reading back in the same order returns each value, and AtEnd confirms that every byte was
    // consumed.
    CArchive in(ar.Bytes());
    EXPECT_EQ(in.ReadInt(), -1);
    EXPECT_EQ(in.ReadDouble(), -0.5);
    EXPECT_TRUE(in.ReadBool());
    EXPECT_EQ(in.ReadColor(), 0x00FF3F00u);
    EXPECT_EQ(in.ReadString(), "日");
    EXPECT_TRUE(in.IsOk());
    EXPECT_TRUE(in.AtEnd());
}

TEST(Archive, ShortInputFailsCleanlyAndStaysFailed)
{
    CArchive in(std::vector<uint8_t>{0x01, 0x02, 0x03});
    // Four bytes are needed and only three exist, so the read yields 0 and sets the failure state.
    EXPECT_EQ(in.ReadInt(), 0);
    EXPECT_FALSE(in.IsOk());
    EXPECT_EQ(in.ReadByte(), 0);  // nothing is read after a failure
    // A string header not backed by enough following bytes reads as empty and fails.
    CArchive text(std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'});
    EXPECT_EQ(text.ReadString(), "");
    EXPECT_FALSE(text.IsOk());
}

TEST(Archive, Utf16TextWithOneMarkerReads)
{
    CArchive in(std::vector<uint8_t>{0xFF, 0xFE, 0xFF, 0x02, 0xE5, 0x65, 'a', 0x00});
    // Text behind one UTF-16 marker comes back as UTF-8.
    EXPECT_EQ(in.ReadString(), "日a");
    EXPECT_TRUE(in.IsOk());
    EXPECT_TRUE(in.AtEnd());
}

TEST(Archive, RepeatedUtf16MarkersAreDamageNotRecursion)
{
    // A marker directly after a marker is treated as damaged input, not as another marker to
    // unwrap.
    CArchive twice(std::vector<uint8_t>{0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0x01, 'a', 0x00});
    EXPECT_EQ(twice.ReadString(), "");
    EXPECT_FALSE(twice.IsOk());
    EXPECT_EQ(twice.ReadByte(), 0);  // sticky, as a short file

    // 300000 repeated markers (900000 bytes) must end in failure, rather than one level of descent
    // per marker.
    std::vector<uint8_t> many;
    for (int i = 0; i < 300000; ++i)
        many.insert(many.end(), {0xFF, 0xFE, 0xFF});
    CArchive in(std::move(many));
    EXPECT_EQ(in.ReadString(), "");
    EXPECT_FALSE(in.IsOk());
}

// Counts live instances so that deletion is visible.
struct CCounted {
    // Holds a reference to an external counter, so the counter must outlive every instance.
    explicit CCounted(int& alive) : m_Alive(alive) { ++m_Alive; }
    // Virtual so that deletion through a base pointer still decrements the counter.
    virtual ~CCounted() { --m_Alive; }
    int& m_Alive;
};

TEST(Sptr, CopiesShareTheObjectAndTheLastReleaseDeletesIt)
{
    int alive = 0;
    // Heap-allocated so that the moment of its release can be chosen with delete.
    auto* pFirst = new Sptr<CCounted>(new CCounted(alive));
    {
        Sptr<CCounted> copy1(*pFirst);
        Sptr<CCounted> copy2 = copy1;
        // Three holders: pFirst, copy1 and copy2.
        EXPECT_EQ(pFirst->GetCount(), 3);
        copy2 = copy2;  // self-assignment keeps the count
        EXPECT_EQ(pFirst->GetCount(), 3);
    }
    // The two copies have left scope, and pFirst alone keeps the object alive.
    EXPECT_EQ(alive, 1);
    delete pFirst;
    EXPECT_EQ(alive, 0);

    Sptr<CCounted> empty;
    // Copying a null Sptr yields another null Sptr, not a pointer to a new object.
    Sptr<CCounted> emptyCopy = empty;
    EXPECT_TRUE(emptyCopy.IsNull());
    EXPECT_EQ(emptyCopy.GetPtr(), nullptr);
}

TEST(Sptr, CountsAreSafeAcrossThreads)
{
    int alive = 0;
    {
        Sptr<CCounted> shared(new CCounted(alive));
        std::vector<std::thread> workers;
        for (int t = 0; t < 8; ++t)
            workers.emplace_back([shared] {
                // 8 threads × 20000 rounds of copy, assign and release; the count only returns to
                // 1 if every concurrent increment and decrement is kept.
                for (int i = 0; i < 20000; ++i) {
                    Sptr<CCounted> copy(shared);
                    Sptr<CCounted> other;
                    other = copy;
                }
            });
        for (std::thread& w : workers)
            w.join();
        EXPECT_EQ(shared.GetCount(), 1);
        EXPECT_EQ(alive, 1);
    }
    // Leaving the scope drops the last holder and deletes the object.
    EXPECT_EQ(alive, 0);
}

TEST(Subject, NotifiesInAttachOrderAndTwiceForADoubleAttach)
{
    struct CRecorder : CObserver {
        CRecorder(std::string name, std::string& log) : m_Name(std::move(name)), m_Log(log) {}
        // Each notification appends the observer's name, so the log records the order of calls.
        void Update() override { m_Log += m_Name; }
        std::string m_Name;
        std::string& m_Log;
    };
    std::string log;
    CRecorder a("a", log), b("b", log);
    CSubject subject;
    subject.Attach(&a);
    subject.Attach(&b);
    // The second Attach of `a` is not deduplicated, so `a` is notified twice: "aba".
    subject.Attach(&a);
    subject.Notify();
    EXPECT_EQ(log, "aba");
}

TEST(FileMgr, SplitDoublesTable)
{
    struct Case {
        std::string line;
        std::vector<double> values;
    } cases[] = {
        {"1,2,3", {1, 2, 3}}, {"1,", {1, 0}}, {",5", {0, 5}}, {"7", {}}, {"1.5mm, -2", {1.5, -2}}, {"", {}},
    };
    // An empty field reads as 0 ("1," → {1,0}). A line with a single field yields nothing ("7" →
    // {}). Trailing text after a number is ignored ("1.5mm" → 1.5).
    for (const Case& c : cases) {
        std::vector<double> out;
        CFileMgr().SplitDoubles(c.line, out);
        EXPECT_EQ(out, c.values) << c.line;
    }
}

TEST(FileMgr, ReadsLinesAndTablesOfGbkFiles)
{
    CTempDir dir;
    // Mixes CRLF and LF endings, and the last line has no newline; the middle line is GBK bytes.
    std::string text = "1,2\r\n\xC8\xD5\r\n3\n4,5";
    dir.WriteBytes("t.txt", std::vector<uint8_t>(text.begin(), text.end()));
    // Starts non-empty because ReadFileLines appends to what the vector already holds.
    std::vector<std::string> lines{"kept"};
    CFileMgr().ReadFileLines(dir.File("t.txt"), lines);
    // Carriage returns are stripped and the GBK line arrives as UTF-8.
    EXPECT_EQ(lines, (std::vector<std::string>{"kept", "1,2", "日", "3", "4,5"}));
    std::vector<std::vector<double>> rows;
    CFileMgr().ReadDoubleTable(dir.File("t.txt"), rows);
    // Lines with a single field ("日", "3") give no row, so only two rows remain.
    EXPECT_EQ(rows, (std::vector<std::vector<double>>{{1, 2}, {4, 5}}));
    CFileMgr().ReadFileLines(dir.File("missing.txt"), lines);
    // A missing file leaves the vector untouched at its five entries.
    EXPECT_EQ(lines.size(), 5u);
}

TEST(FileMgr, NamesPathsAndFolders)
{
    CFileMgr fm;
    EXPECT_EQ(fm.GetFileName("b.mak", false), "b.mak");
    // Both backslash and slash separate folders.
    EXPECT_EQ(fm.GetFileName("C:\\work\\b.mak", true), "b");
    // Stripping removes only the last extension: "a.b.mak" → "a.b".
    EXPECT_EQ(fm.GetFileName("/work/a.b.mak", true), "a.b");
    CTempDir dir;
    // A backslash-led relative path resolves under the base folder with forward slashes.
    EXPECT_EQ(fm.GetFullFilePath("\\Parameter\\Authority\\Authority.par"),
              dir.Path() + "/Parameter/Authority/Authority.par");
    char small[8];
    // An 8-byte buffer holds 7 characters plus the terminator, so the result is the first 7
    // characters of the full path.
    fm.GetFullFilePathToBuf(small, "\\x", sizeof small);
    EXPECT_EQ(std::string(small), dir.Path().substr(0, 7));
    EXPECT_FALSE(fm.IsDirExist(dir.File("CutPar")));
    EXPECT_TRUE(fm.CreateDir(dir.File("CutPar")));
    EXPECT_TRUE(fm.IsDirExist(dir.File("CutPar")));
    // CreateDir makes one level only; it fails when the parent is missing.
    EXPECT_FALSE(fm.CreateDir(dir.File("a/b")));  // the parent must exist
}

// "[...]", "*" and "?" are characters of a name like any other: a path exists only as it is written.
TEST(FileMgr, APathIsTestedAsItStands)
{
    CTempDir dir;
    dir.WriteBytes("site[A]/FactoryLogin.txt", {1});
    dir.WriteBytes("CutPar/Part[2].par", {1});
    dir.WriteBytes("CutPar/p1.par", {1});
    const std::vector<std::pair<std::string, bool>> cases = {
        {"site[A]/FactoryLogin.txt", true}, {"site[A]", true},       {"CutPar/Part[2].par", true},
        {"CutPar/p1.par", true},            {"CutPar/*.par", false}, {"CutPar/p?.par", false},
        {"CutPar/[p]1.par", false},         {"siteA/FactoryLogin.txt", false},
    };
    // No wildcard or bracket matching applies, so "*.par", "p?.par" and "[p]1.par" find nothing.
    for (const auto& [rel, bExists] : cases)
        EXPECT_EQ(bExists, CFileMgr().IsFileExist(dir.File(rel))) << rel;
}

// A name taken from a file (a drawing's name) names one file in one folder and never reaches out of it.
TEST(FileMgr, APlainFileNameStaysInsideItsFolder)
{
    // Separators, dot-only names, "...par", the empty name, control characters, an embedded NUL
    // and DEL are rejected. Brackets, spaces, extra dots and non-ASCII letters are accepted.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"part7.par", true},
        {"Part[2].par", true},
        {"张三.txt", true},
        {"a b.c.are", true},
        {"..\\Parameter\\Authority\\Authority.par", false},
        {"../Authority.par", false},
        {"a/b.par", false},
        {"a\\b.par", false},
        {"..", false},
        {"...par", false},
        {".", false},
        {"", false},
        {"a\tb.par", false},
        {"a\r\nb.par", false},
        {std::string("a\0b", 3), false},
        {"a\x7F.par", false},
    };
    CFileMgr fm;
    for (const auto& [name, bPlain] : cases) {
        EXPECT_EQ(bPlain, CFileMgr::IsPlainFileName(name)) << name;
        // GetPathInFolder returns folder + "/" + name for a plain name and the empty string for
        // any other.
        EXPECT_EQ(bPlain ? "/prog/CutPar/" + name : "", fm.GetPathInFolder("/prog/CutPar", name)) << name;
    }
    // A trailing slash on the folder is not doubled, the root gives "/a.par", and an empty folder
    // gives no path at all.
    EXPECT_EQ("/prog/CutPar/a.par", fm.GetPathInFolder("/prog/CutPar/", "a.par"));
    EXPECT_EQ("/a.par", fm.GetPathInFolder("/", "a.par"));
    EXPECT_EQ("", fm.GetPathInFolder("", "a.par"));
}

// A worker's SaveAll may rewrite a parameter file while the GUI thread saves an edit of it.
TEST(FileMgr, ThreadsRewritingOneFileEachLeaveAWholeFile)
{
    CTempDir dir;
    const std::string path = dir.File("Parameter/LogMgr/m_Text.var");
    const std::vector<uint8_t> longer(64, 'a');
    const std::vector<uint8_t> shorter(3, 'b');
    std::atomic<int> failures{0};
    auto rewrite = [&](const std::vector<uint8_t>& bytes) {
        // Two threads each write 300 times, one with 64 bytes and one with 3. A torn or mixed
        // result, or a failed write, would show here.
        for (int i = 0; i < 300; ++i) {
            if (!CFileMgr().WriteFileAtomic(path, bytes))
                ++failures;
        }
    };
    std::thread a(rewrite, longer);
    std::thread b(rewrite, shorter);
    a.join();
    b.join();
    EXPECT_EQ(failures, 0);
    std::vector<uint8_t> result = dir.ReadBytes("Parameter/LogMgr/m_Text.var");
    // The file holds exactly one writer's bytes, never a mix or a truncated longer version.
    EXPECT_TRUE(result == longer || result == shorter);
    // Only the target remains in the folder, so no temporary file is left behind by either thread.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("Parameter/LogMgr")),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(FileMgr, AtomicWriteSyncsTheFileBeforeTheRenameAndTheFolderAfterIt)
{
    CTempDir dir;
    // Set before the write so that each sync's existence check looks at this path.
    g_SyncTarget = dir.File("Parameter/LogMgr/m_Text.var");
    g_SyncRecords.clear();
    ASSERT_TRUE(CFileMgr().WriteFileAtomic(g_SyncTarget, {1, 2, 3}));
    // Exactly two syncs: the file's while the target does not yet exist, then the folder's once
    // the rename has made it exist.
    ASSERT_EQ(g_SyncRecords.size(), 2u);
    EXPECT_FALSE(g_SyncRecords[0].m_bFolder);
    EXPECT_FALSE(g_SyncRecords[0].m_bTargetExisted);
    EXPECT_TRUE(g_SyncRecords[1].m_bFolder);
    EXPECT_TRUE(g_SyncRecords[1].m_bTargetExisted);
    EXPECT_EQ(dir.ReadBytes("Parameter/LogMgr/m_Text.var"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(FileMgr, AtomicWriteKeepsTheOldFilesModeAndGivesANewOneTheUmasksMode)
{
    CTempDir dir;
    // With umask 027 a new file gets 0666 & ~027 = 0640.
    const mode_t oldMask = umask(027);
    const std::string path = dir.File("a.var");
    ASSERT_TRUE(CFileMgr().WriteFileAtomic(path, {1}));
    struct stat st {};
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);
    // A rewrite keeps the existing file's mode, even the read-only 0400, because the target is
    // replaced rather than opened for writing.
    for (mode_t mode : {0600u, 0644u, 0400u}) {
        ASSERT_EQ(0, chmod(path.c_str(), mode));
        ASSERT_TRUE(CFileMgr().WriteFileAtomic(path, {2}));
        ASSERT_EQ(0, stat(path.c_str(), &st));
        EXPECT_EQ(mode, st.st_mode & 07777);
    }
    // kPrivate gives 0600 whatever the umask would allow.
    ASSERT_TRUE(CFileMgr().WriteFileAtomic(dir.File("secret.par"), {3}, EFileAccess::kPrivate));
    ASSERT_EQ(0, stat(dir.File("secret.par").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 07777);
    umask(oldMask);
}

// Accounts and their passwords: a private file is its owner's alone, whatever mode the file it replaces had.
TEST(FileMgr, APrivateFileIsWrittenForItsOwnerOnly)
{
    CTempDir dir;
    const mode_t oldMask = umask(022);
    const std::string path = dir.File("secret.par");
    // Every prior mode, wider or narrower, ends at 0600 after a private write.
    for (mode_t mode : {0644u, 0666u, 0640u, 0400u}) {
        dir.WriteBytes("secret.par", {1});
        ASSERT_EQ(0, chmod(path.c_str(), mode));
        ASSERT_TRUE(CFileMgr().WriteFileAtomic(path, {2}, EFileAccess::kPrivate));
        struct stat st {};
        ASSERT_EQ(0, stat(path.c_str(), &st));
        EXPECT_EQ(0600u, st.st_mode & 07777) << std::oct << mode;
    }
    umask(oldMask);
}

// The names in `folder` that begin with `prefix`, sorted.
std::vector<std::string> NamesStartingWith(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // rfind at position 0 is a starts-with test, and an empty prefix matches every name.
        if (name.rfind(prefix, 0) == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A save of `path` in a child process that is killed while it writes, as a power button or kill -9 ends one.
void KillASaveHalfWay(const std::string& path)
{
    // The save runs in a forked child so that killing it leaves the parent test running.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The chunk source fills one chunk and then kills its own process. The temporary file
        // exists by then, but the rename has not happened.
        CFileMgr().WriteFileAtomic(path, [](std::vector<uint8_t>& chunk) {
            chunk.assign(64, 7);
            raise(SIGKILL);
            return false;
        });
        // Reached only if the kill did not take effect, which the status check below then rejects.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    // The child must have died by SIGKILL, not by exiting.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// A killed save leaves its temporary file; the next save of that file removes it, and only such files: names of
// another form, other files' temporaries and a link in the temporaries' form stay. So killed saves never pile up.
TEST(FileMgr, AtomicWriteRemovesTheTemporariesKilledSavesOfItsFileLeft)
{
    CTempDir dir;
    const std::string path = dir.File("MarkArea/MarkArea.par");
    ASSERT_TRUE(CFileMgr().WriteFileAtomic(path, {1}));
    for (int i = 0; i < 3; ++i)
        KillASaveHalfWay(path);
    // Each new killed save removes the previous one's stale temporary, so only the last survives.
    ASSERT_EQ(1u, NamesStartingWith(dir.File("MarkArea"), "MarkArea.par.tmp").size()) << "the last one killed";
    // Each name is one step off the temporaries' form. They are one hex digit short, use
    // upper-case digits, contain a non-hex digit, carry an extra suffix, belong to another file,
    // or have a leading character.
    std::vector<std::string> others = {
        "MarkArea.par.tmp0123456789abcde",  "MarkArea.par.tmp0123456789ABCDEF", "MarkArea.par.tmp0123456789abcdeg",
        "MarkArea.par.tmp0123456789abcdef.bak", "Other.par.tmp0123456789abcdef", "xMarkArea.par.tmp0123456789abcdef",
    };
    for (const std::string& name : others)
        dir.WriteBytes("MarkArea/" + name, {5});
    dir.WriteBytes("victim", {9});
    const std::string link = "MarkArea.par.tmpfedcba9876543210";
    // A symlink in the temporaries' exact form, pointing outside the folder; cleanup must neither
    // delete it nor write through it.
    ASSERT_EQ(0, symlink(dir.File("victim").c_str(), dir.File("MarkArea/" + link).c_str()));
    others.push_back(link);
    others.push_back("MarkArea.par");
    std::sort(others.begin(), others.end());

    ASSERT_TRUE(CFileMgr().WriteFileAtomic(path, {2}));
    EXPECT_EQ(dir.ReadBytes("MarkArea/MarkArea.par"), (std::vector<uint8_t>{2}));
    // The folder holds exactly the decoys, the link and the target; only the stale temporary is
    // gone.
    EXPECT_EQ(others, NamesStartingWith(dir.File("MarkArea"), ""));
    EXPECT_EQ(dir.ReadBytes("victim"), (std::vector<uint8_t>{9}));
}

// The temporary file of a save still running is no stale one: a second save of the same file leaves it.
TEST(FileMgr, AtomicWriteLeavesTheTemporaryOfASaveStillRunning)
{
    CTempDir dir;
    const std::string path = dir.File("a.par");
    std::promise<void> started;
    std::promise<void> go;
    // The first chunk call signals `started` and blocks on `go`, so this save holds its temporary
    // open mid-write.
    std::thread slow([&] {
        bool bFirst = true;
        EXPECT_TRUE(CFileMgr().WriteFileAtomic(path, [&](std::vector<uint8_t>& chunk) {
            chunk.assign({1, 2});
            if (bFirst) {
                bFirst = false;
                started.set_value();
                go.get_future().wait();
            }
            // Returning false marks the chunk as the last, so the slow save writes {1,2} and
            // finishes.
            return false;
        }));
    });
    started.get_future().wait();
    EXPECT_TRUE(CFileMgr().WriteFileAtomic(path, {9}));
    // The second save completed without removing the running save's temporary.
    EXPECT_EQ(1u, NamesStartingWith(dir.Path(), "a.par.tmp").size());
    go.set_value();
    slow.join();
    // The slow save renames last, so its bytes win.
    EXPECT_EQ(dir.ReadBytes("a.par"), (std::vector<uint8_t>{1, 2}));
    EXPECT_TRUE(NamesStartingWith(dir.Path(), "a.par.tmp").empty());
}

// Under a file-size limit (ulimit -f) whose signal is ignored, as the program ignores it, a write past the limit
// fails as on a full disk: false, the old file kept, no temporary file left.
TEST(FileMgr, AWritePastTheFileSizeLimitFailsAndKeepsTheOldFile)
{
    CTempDir dir;
    const std::string path = dir.File("a.par");
    dir.WriteBytes("a.par", {1, 2, 3});
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child ignores SIGXFSZ, so exceeding the limit makes the write fail instead of
        // killing the process; the limit applies only to the child.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64, 64};
        const bool bFailed =
            setrlimit(RLIMIT_FSIZE, &limit) == 0 && !CFileMgr().WriteFileAtomic(path, std::vector<uint8_t>(1000, 7));
        // Exit status 0 reports that the write returned false as expected.
        _exit(bFailed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ(dir.ReadBytes("a.par"), (std::vector<uint8_t>{1, 2, 3}));
    // The failed write removed its temporary; only the old file remains.
    EXPECT_EQ(std::vector<std::string>{"a.par"}, NamesStartingWith(dir.Path(), ""));
}

// Another user of the folder may plant links where the temporary file would go; the write must neither follow
// one nor guess a name that one could be planted at.
TEST(FileMgr, AtomicWriteNeverWritesThroughAPlantedTemporaryName)
{
    CTempDir dir;
    const std::string path = dir.File("m.var");
    dir.WriteBytes("victim", {9, 9});
    for (int n = 1; n <= 3000; ++n) {
        // 3000 symlinks to the victim at names built from the pid and a counter.
        const std::string planted = path + ".tmp" + std::to_string(getpid()) + "." + std::to_string(n);
        ASSERT_EQ(0, symlink(dir.File("victim").c_str(), planted.c_str()));
    }
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(CFileMgr().WriteFileAtomic(path, {1, 2, 3}));
    // The victim is unchanged and the target is a regular file, so no planted name was opened or
    // followed.
    EXPECT_EQ(dir.ReadBytes("victim"), (std::vector<uint8_t>{9, 9}));
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(dir.ReadBytes("m.var"), (std::vector<uint8_t>{1, 2, 3}));
}

// A head known only after the parts (a count of what follows) lands before them; a head that cannot be made
// fails the write and keeps the old file.
TEST(FileMgr, AHeadFilledAfterThePartsStandsBeforeThem)
{
    CTempDir dir;
    const std::string path = dir.File("a.mak");
    int parts = 0;
    // Yields {10,20}, {11,21}, {12,22}. It returns true while more parts follow, since ++parts < 3
    // fails on the third call.
    auto source = [&](std::vector<uint8_t>& chunk) {
        chunk.assign({uint8_t(10 + parts), uint8_t(20 + parts)});
        return ++parts < 3;
    };
    // Called after the parts with the 2 bytes reserved at the file's start, so it can write the
    // final count: {3, 0xFF}.
    auto head = [&](std::vector<uint8_t>& bytes) {
        EXPECT_EQ(bytes.size(), 2u);
        bytes = {uint8_t(parts), 0xFF};
        return true;
    };
    ASSERT_TRUE(CFileMgr().WriteFileAtomic(path, 2, source, head));
    EXPECT_EQ(dir.ReadBytes("a.mak"), (std::vector<uint8_t>{3, 0xFF, 10, 20, 11, 21, 12, 22}));

    // Resets the counter so the next writes produce parts again.
    parts = 0;
    // A head callback that returns false fails the write.
    EXPECT_FALSE(CFileMgr().WriteFileAtomic(path, 2, source, [](std::vector<uint8_t>&) { return false; }));
    // A head that grows beyond its reserved size also fails the write.
    EXPECT_FALSE(CFileMgr().WriteFileAtomic(path, 2, source, [](std::vector<uint8_t>& bytes) {
        bytes.push_back(0);  // one byte more than the room
        return true;
    }));
    EXPECT_EQ(dir.ReadBytes("a.mak"), (std::vector<uint8_t>{3, 0xFF, 10, 20, 11, 21, 12, 22}));
    // Neither failed write left a temporary; only a.mak remains.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()),
              1);
}

TEST(FileMgr, ReadingAFolderAsFileBytesFailsCleanly)
{
    CTempDir dir;
    CFileMgr fm;
    ASSERT_TRUE(fm.CreateDir(dir.File("Parameter")));
    std::vector<uint8_t> bytes{7};
    // A directory is refused as file bytes, just as a missing file is.
    EXPECT_FALSE(fm.ReadFileBytes(dir.File("Parameter"), bytes));
    EXPECT_FALSE(fm.ReadFileBytes(dir.File("missing.par"), bytes));
    dir.WriteBytes("a.par", {1, 2});
    EXPECT_TRUE(fm.ReadFileBytes(dir.File("a.par"), bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2}));
}

TEST(FileMgr, PointPairs)
{
    std::ostringstream os;
    CFileMgr().WritePtPairs({{1.5, -2}, {0, 3}}, os);
    // Each pair is written as "x,y" and a newline, with no trailing zeros.
    EXPECT_EQ(os.str(), "1.5,-2\n0,3\n");
}

}  // namespace
