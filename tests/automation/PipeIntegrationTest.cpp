// The command pipe end to end: a real socket in a throw-away folder, the
// pipe's requests against the simulator, the traffic log, and clients that
// misbehave (too long, empty, silent, another user's).
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>

#include "PipeFixture.h"
#include "support/MemorySettingsStore.h"

namespace zy::test {
namespace {

struct RequestCase {
  std::string request;
  std::string reply;  // without its NUL
  std::string keys;   // what reached the PBX as keys
  bool privileged = false;
};

// One server answers the whole table in order; the default scenario has an unprivileged station,
// so asking for a second extension or for clearing is refused. The keys show that only digits, '*'
// and '#' of a number reach the PBX: "0039 06-123" is sent as 003906123, and in "*12#x9" the x is
// dropped.
TEST_F(PipeTest, RequestsAreAnsweredAsTheirFormsSay) {
  const std::string out = (folder / "out.txt").string();
  const std::string missing = (folder / "no" / "out.txt").string();
  // The last two cases show that the account code list takes 65535 but refuses 65536. Lists with a
  // wrong separator, an unknown extension (999) or nothing at all all get the same separator
  // reply.
  const RequestCase cases[] = {
      {"[CHIAMATA|0039 06-123]\0"s, "OK", "003906123"},
      {"[CHIAMATA|*12#x9]ignored]\0"s, "OK", "*12#9"},
      {"[CHIAMATA|]\0"s, "OK", ""},
      {"[CHIAMATA|123]"s, "KO|ERRORE DI SINTASSI", ""},
      {"[chiamata|123]\0"s, "KO|ERRORE DI SINTASSI", ""},
      {"[CHIAMATA|1|2]\0"s, "KO|ERRORE DI SINTASSI", ""},
      {"[SALVAELENCO|" + missing + "]\0"s, "KO|IMPOSSIBILE APRIRE IL FILE", ""},
      {"[SALVADOCUMENTAZIONEADDEBITI|INTERNO|201,202|NOCANCELLA|" + out + "]\0"s,
       "KO|RICHIESTA DATI NON CONCESSA", ""},
      {"[SALVADOCUMENTAZIONEADDEBITI|INTERNO|201;202|NOCANCELLA|" + out + "]\0"s,
       "KO|SEPARATORI NON TROVATI", ""},
      {"[SALVADOCUMENTAZIONEADDEBITI|INTERNO|201,999|NOCANCELLA|" + out + "]\0"s,
       "KO|SEPARATORI NON TROVATI", ""},
      {"[SALVADOCUMENTAZIONEADDEBITI|INTERNO||NOCANCELLA|" + out + "]\0"s,
       "KO|SEPARATORI NON TROVATI", ""},
      {"[SALVADOCUMENTAZIONEADDEBITI|CODICE|65536|NOCANCELLA|" + out + "]\0"s,
       "KO|SEPARATORI NON TROVATI", ""},
      {"[SALVADOCUMENTAZIONEADDEBITI|INTERNO|201|CANCELLA|" + out + "]\0"s,
       "KO|CANCELLAZIONE DATI NON CONCESSA", ""},
      {"[SALVADOCUMENTAZIONEADDEBITI|INTERNO|201|NOCANCELLA|" + missing + "]\0"s,
       "KO|IMPOSSIBILE APRIRE IL FILE", ""},
      {"[SALVADOCUMENTAZIONEADDEBITI|INTERNO|201|NOCANCELLA|" + out + "]\0"s, "OK", ""},
      // Per account code the records of others are dropped on arrival.
      {"[SALVADOCUMENTAZIONEADDEBITI|CODICE|7,65535|NOCANCELLA|" + out + "]\0"s, "OK", ""},
  };
  Serve();
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.request));
    // Frames left by the previous case would otherwise count towards this case's keys.
    sim->ClearReceived();
    const auto reply = Ask(socketPath, c.request);
    ASSERT_TRUE(reply);
    // Every reply carries exactly one trailing NUL after its text.
    EXPECT_EQ(*reply, c.reply + '\0');
    // Key frames get no answer, so Keys() could run before the simulator has logged them.
    Settle();
    EXPECT_EQ(Keys(), c.keys);
  }
}

// A privileged station may list other extensions and ask for clearing. The file that existed
// beforehand is overwritten, not appended to.
TEST_F(PipeTest, PrivilegedStationClearsAndAsksForOthers) {
  Serve(Pbx(true));
  const std::string out = (folder / "charges.txt").string();
  std::ofstream(out) << "old";
  sim->ClearReceived();
  EXPECT_EQ(
      Ask(socketPath, "[SALVADOCUMENTAZIONEADDEBITI|INTERNO|201,202|CANCELLA|" + out + "]\0"s),
      "OK\0"s);
  std::vector<std::pair<uint16_t, uint16_t>> asked;  // subject, param2
  // Each 0xFE16 frame's subject and param2 are collected. One is expected per listed extension, in
  // list order, each with param2 3.
  for (const auto& f : sim->Received())
    if (f.code == 0xFE16) asked.emplace_back(f.subject, f.param2);
  EXPECT_EQ(asked, (std::vector<std::pair<uint16_t, uint16_t>>{{kOwnId, 3}, {kOtherId, 3}}));
  // No records: the file is there and empty.
  EXPECT_EQ(ReadFile(out), "");
}

TEST_F(PipeTest, ChargeOptionMissingIsRefusedBeforeAnythingIsAsked) {
  // Both scenarios lack what the charge form needs: one has options 0 on the Pro edition, the
  // other the usual 0x400 on Basic. Either must be refused.
  for (const auto& [options, edition] :
       {std::pair{0u, pbxsim::edition::kPro}, std::pair{0x400u, pbxsim::edition::kBasic}}) {
    SCOPED_TRACE(options);
    // Each round tears down the server, link and simulator before Serve builds them again. The
    // registered flag keeps the charge handlers from being registered twice.
    if (server) server->Stop();
    link.Close();
    if (sim) sim->Stop();
    Serve(Pbx(true, options, edition));
    sim->ClearReceived();
    EXPECT_EQ(Ask(socketPath, "[SALVADOCUMENTAZIONEADDEBITI|INTERNO|201|NOCANCELLA|" +
                                  (folder / "x").string() + "]\0"s),
              "KO|OPZIONE NON ATTIVATA\0"s);
    // The refusal comes before any charge request is sent and before the output file is created.
    EXPECT_EQ(CountReceived(0xFE16), 0u);
    EXPECT_FALSE(fs::exists(folder / "x"));
  }
}

TEST_F(PipeTest, ChargesThatCannotBeFetchedAnswerTheReceiveError) {
  Serve(Pbx(true));
  // With the simulator never answering, the charge fetch fails and the request gets the receive
  // error, not a time-out of the client.
  sim->SetSilent(true);
  EXPECT_EQ(Ask(socketPath, "[SALVADOCUMENTAZIONEADDEBITI|INTERNO|201|NOCANCELLA|" +
                                (folder / "c.txt").string() + "]\0"s),
            "KO|ERRORE IN RICEZIONE DATI\0"s);
}

TEST_F(PipeTest, FailedRequestAfterAClearingOneStillWritesWhatWasCleared) {
  Serve(Pbx(true));
  ASSERT_TRUE(sim->AddChargeFor("201", false, 250, 7));
  ASSERT_TRUE(sim->AddChargeFor("202", true, 100, 8));
  // The 201 record (250, not pending) is answered and cleared on the PBX; the 202 request stalls.
  // The reply is the receive error, yet the file still receives the one cleared record.
  sim->SetChargeStallAfter(1);  // 201 is answered (and cleared), 202 never
  const fs::path out = folder / "addebiti.txt";
  EXPECT_EQ(Ask(socketPath,
                "[SALVADOCUMENTAZIONEADDEBITI|INTERNO|201,202|CANCELLA|" + out.string() + "]\0"s),
            "KO|ERRORE IN RICEZIONE DATI\0"s);
  // The PBX no longer has 201's record: the file does.
  const std::string text = ReadFile(out);
  EXPECT_EQ(text.rfind("201-Rossi;", 0), 0u) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  // The amount 250 is written as "2,50", two decimals with a comma.
  EXPECT_NE(text.find("2,50"), std::string::npos) << text;
}

TEST_F(PipeTest, SavedDirectoryIsTheCopyInListOrder) {
  Serve();
  const fs::path out = folder / "elenco.txt";
  std::ofstream(out) << "old contents that must go";
  EXPECT_EQ(Ask(socketPath, "[SALVAELENCO|" + out.string() + "]\0"s), "OK\0"s);
  // The old contents are replaced. Entries come out in list order (5, then 12) as
  // number;name;number;third field, and the fifth field of each entry is not written.
  EXPECT_EQ(ReadFile(out), "5;Verdi;0612;3\n12;Neri;0655;1\n");
}

TEST_F(PipeTest, CallIsRefusedWhileTheCallCannotGoOut) {
  Serve();
  // The cases run in this order because the last one leaves the link closed.
  struct {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"phone busy or a modal dialog open", [&] { busy = true; }},
      {"no phone window", [&] { service.SetPhone({}); }},
      {"link lost", [&] { link.Close(); }},  // last: the link stays closed
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // These are reset each round because the second case clears the phone callback. The accepted
    // empty call then proves the service can dial again before the condition is applied.
    busy = false;
    service.SetPhone([this] { return busy.load(); });
    ASSERT_EQ(Ask(socketPath, "[CHIAMATA|]\0"s), "OK\0"s);
    c.make();
    sim->ClearReceived();
    EXPECT_EQ(Ask(socketPath, "[CHIAMATA|600]\0"s), "KO|TELEFONO IMPEGNATO\0"s);
    EXPECT_EQ(Keys(), "");
  }
}

TEST_F(PipeTest, FailedDirectoryWriteKeepsTheOldFile) {
  Serve();
  const fs::path out = folder / "elenco.txt";
  std::ofstream(out) << "old";
  // Files may not grow past 8 bytes for the while: the export's writes fail.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 8;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto reply = Ask(socketPath, "[SALVAELENCO|" + out.string() + "]\0"s);
  // The limit and signal handling are restored right after the request, before any expectation can
  // end the test.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(reply, "KO|ERRORE DI SCRITTURA FILE\0"s);
  EXPECT_EQ(ReadFile(out), "old");
}

// The simulator runs and the phone is free, but there is no login or model, and the call is still
// refused with nothing keyed.
TEST_F(PipeTest, CallBeforeLoginIsRefused) {
  StartWith(Pbx());
  service.SetPhone([] { return false; });
  StartServer();
  EXPECT_EQ(Ask(socketPath, "[CHIAMATA|600]\0"s), "KO|TELEFONO IMPEGNATO\0"s);
  EXPECT_EQ(CountReceived(code::kKey), 0u);
}

TEST_F(PipeTest, LogHoldsTheBytesBothWays) {
  Serve();
  ASSERT_EQ(Ask(socketPath, "[CHIAMATA|6]\0"s), "OK\0"s);
  // "[X]" has no NUL, yet it is logged and answered like any malformed request.
  ASSERT_EQ(Ask(socketPath, "[X]"s), "KO|ERRORE DI SINTASSI\0"s);
  const std::string lastEntry =
      "\nInviati 22 caratteri 4b 4f 7c 45 52 52 4f 52 45 20 44 49 20 53 49 4e 54 41 53 53 49 00";
  // The counts are the message lengths: 13 for "[CHIAMATA|6]" with its NUL, 3 for "OK" with its
  // NUL, 3 for "[X]", and 22 for the error reply with its NUL. The bytes are logged in hex in both
  // directions.
  EXPECT_EQ(
      LogEndingWith(log, lastEntry),
      "\nRicevuti 13 caratteri 5b 43 48 49 41 4d 41 54 41 7c 36 5d 00"
      "\nInviati 3 caratteri 4f 4b 00"
      "\nRicevuti 3 caratteri 5b 58 5d"
      "\nInviati 22 caratteri 4b 4f 7c 45 52 52 4f 52 45 20 44 49 20 53 49 4e 54 41 53 53 49 00");
}

TEST_F(PipeTest, BadClientsGetNoReplyAndDoNotHoldTheServer) {
  Serve();
  // Too long: 1025 bytes cannot be read whole.
  std::string longRequest = "[CHIAMATA|" + std::string(1013, '1') + "]" + '\0';
  ASSERT_EQ(longRequest.size(), 1025u);
  EXPECT_EQ(Ask(socketPath, longRequest), std::nullopt);
  // Exactly 1024 is served.
  std::string fits = "[CHIAMATA|" + std::string(1012, 'x') + "]" + '\0';
  ASSERT_EQ(fits.size(), 1024u);
  EXPECT_EQ(Ask(socketPath, fits), "OK\0"s);
  // Empty message.
  EXPECT_EQ(Ask(socketPath, ""), std::nullopt);

  // Silent: connects and says nothing; the next client is served all the same.
  const int silent = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
  ASSERT_EQ(connect(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Ask waits up to 5 s, longer than the 200 ms receive time-out set in StartServer, so it is
  // served after the silent peer is given up.
  EXPECT_EQ(Ask(socketPath, "[CHIAMATA|]\0"s), "OK\0"s);
  char byte;
  // recv returning 0 is an orderly close by the server.
  EXPECT_EQ(recv(silent, &byte, 1, 0), 0);  // closed without a reply
  close(silent);

  const std::string text = ReadFile(log);
  EXPECT_NE(text.find("\nErrore in ricezione 0 1024\nErrore 0000005a => "), std::string::npos)
      << text;  // EMSGSIZE
  EXPECT_NE(text.find("\nErrore in ricezione 0 0\nErrore 0000003d => "), std::string::npos)
      << text;  // ENODATA
  EXPECT_NE(text.find("\nErrore in ricezione 0 0\nErrore 0000000b => "), std::string::npos)
      << text;  // EAGAIN: the receive time-out
  // The oversized message never appears as received in the log.
  EXPECT_EQ(text.find("\nRicevuti 1025"), std::string::npos);
}

TEST_F(PipeTest, SocketIsTheOwnersAlone) {
  Serve();
  struct stat st {};
  // lstat checks the socket file itself. Only the owner may read and write it, which keeps other
  // local users from connecting.
  ASSERT_EQ(lstat(socketPath.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PipeTest, AnotherUsersPeerIsClosedUnanswered) {
  Serve();
  sim->ClearReceived();
  // As root the test makes a real second user. Otherwise it makes its own uid the foreign one by
  // allowing another uid.
  if (geteuid() == 0) {
    // A child that becomes nobody; the folder and socket must let it in.
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // Widening the folder and socket lets nobody reach the server, so the refusal can only come
    // from the server's own peer check.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(chmod(socketPath.c_str(), 0666), 0);
    // The child runs system calls only (the parent has threads).
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
    const std::string request = "[CHIAMATA|600]\0"s;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The group must change first, because after setuid the process can no longer change its
      // gid.
      if (setgid(gid) != 0 || setuid(uid) != 0) _exit(2);
      const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
      if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        _exit(3);
      }
      timeval tv{5, 0};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      (void)!send(fd, request.data(), request.size(), MSG_NOSIGNAL);
      char buffer[64];
      // The exit status tells the parent whether any reply arrived: 0 means none did.
      _exit(recv(fd, buffer, sizeof buffer, 0) > 0 ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: answered; 2: could not become nobody; 3: no connection";
    EXPECT_NE(
        ReadFile(log).find("\nConnessione rifiutata: utente " + std::to_string(nobody->pw_uid)),
        std::string::npos);
  } else {
    // Not root: the server is told to serve another uid only.
    server->Stop();
    server = std::make_unique<LocalCommandServer>(service);
    // geteuid()+1 is any uid other than the test's own, so this client is refused.
    server->SetAllowedUid(geteuid() + 1);
    ASSERT_EQ(server->Open(socketPath), LocalCommandServer::OpenResult::kOk);
    ASSERT_TRUE(server->Start());
    EXPECT_EQ(Ask(socketPath, "[CHIAMATA|600]\0"s), std::nullopt);
    EXPECT_NE(ReadFile(log).find("\nConnessione rifiutata: utente " + std::to_string(geteuid())),
              std::string::npos);
  }
  // The refused request must have keyed nothing.
  Settle();
  EXPECT_EQ(Keys(), "");
}

TEST_F(PipeTest, StaleSocketIsReplacedAndALiveOneFailsTheStart) {
  // A socket file nobody listens on any more.
  {
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
  }
  ASSERT_TRUE(fs::exists(socketPath));
  Serve();
  EXPECT_EQ(Ask(socketPath, "[CHIAMATA|]\0"s), "OK\0"s);

  // A second server on the same path while the first runs.
  LocalCommandServer second(service);
  // A socket that a live server is listening on is not taken over, and the first server keeps
  // answering.
  EXPECT_EQ(second.Open(socketPath), LocalCommandServer::OpenResult::kInUse);
  EXPECT_EQ(Ask(socketPath, "[CHIAMATA|]\0"s), "OK\0"s);

  // A regular file in the way is not removed.
  server->Stop();
  EXPECT_FALSE(fs::exists(socketPath));
  std::ofstream(socketPath) << "mine";
  // A path that is not a socket is left alone and its contents kept.
  EXPECT_EQ(second.Open(socketPath), LocalCommandServer::OpenResult::kFailed);
  EXPECT_EQ(ReadFile(socketPath), "mine");
}

TEST_F(PipeTest, StopEndsAWaitingServerAndRemovesTheSocket) {
  Serve();
  // Stop must return although the server is blocked waiting for a connection.
  server->Stop();
  EXPECT_FALSE(server->Running());
  EXPECT_FALSE(fs::exists(socketPath));
  // With the socket file gone, connect fails and Ask returns nothing.
  EXPECT_EQ(Ask(socketPath, "[CHIAMATA|]\0"s), std::nullopt);
}

TEST(PipeSettings, OnlyOneMeansOn) {
  MemorySettingsStore store;
  EXPECT_FALSE(ReadPipeSettings(store).run);
  // Only the exact text "1" turns a setting on. Surrounding spaces, "11", "0" or an empty value
  // turn it off, and so does a missing setting. Both settings are checked with the same value.
  for (const auto& [value, on] :
       {std::pair{"1", true}, {"0", false}, {"", false}, {"11", false}, {" 1", false}}) {
    ASSERT_TRUE(WriteSetting(store, kSettingCheckPipe, value).ok());
    ASSERT_TRUE(WriteSetting(store, kSettingCheckPipeLog, value).ok());
    EXPECT_EQ(ReadPipeSettings(store).run, on) << value;
    EXPECT_EQ(ReadPipeSettings(store).log, on) << value;
  }
}

}  // namespace
}  // namespace zy::test

namespace zy::test {
namespace {

TEST(LocalCommandPathTest, RuntimeFolderElseAPrivateFolderOfTheUsersOwn) {
  // The variable is saved so it can be restored after the test; if it was unset, it stays unset.
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::optional<std::string> restore =
      saved ? std::optional<std::string>(saved) : std::nullopt;
  setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
  EXPECT_EQ(LocalCommandPath("ZazIreviPipe"), "/run/user/4242/ZazIreviPipe");

  unsetenv("XDG_RUNTIME_DIR");
  const std::string folder = "/tmp/zyphone-" + std::to_string(geteuid());
  // Without a runtime folder, the path sits in a per-user folder under /tmp named by the effective
  // uid. The call creates that folder with mode 0700, owned by the user.
  EXPECT_EQ(LocalCommandPath("ZazIreviPipe"), folder + "/ZazIreviPipe");
  struct stat st {};
  ASSERT_EQ(lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, geteuid());
  // A folder open to others is not used.
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  EXPECT_EQ(LocalCommandPath("ZazIreviPipe"), std::nullopt);
  // The mode is put back so the folder can be used again later.
  ASSERT_EQ(chmod(folder.c_str(), 0700), 0);

  if (restore) setenv("XDG_RUNTIME_DIR", restore->c_str(), 1);
}

}  // namespace
}  // namespace zy::test
