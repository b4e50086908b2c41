// Fixture part: the hotspot gateway stand-in (tools/wifigw) as a real
// server in a child process, on a free port of the loopback address, with
// its request log in a throw-away folder and its command input kept open
// (faults and passwords set while it runs).
//
// Threading: the test's thread.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zy::test {

class WifiGatewayProcess {
 public:
  WifiGatewayProcess() = default;
  ~WifiGatewayProcess() { Stop(); }
  WifiGatewayProcess(const WifiGatewayProcess&) = delete;
  WifiGatewayProcess& operator=(const WifiGatewayProcess&) = delete;

  // The stand-in's script: the copy next to the build's test programs
  // (<build>/tools/wifigw/wifigw.py).
  static std::string Script() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    for (auto dir = exe.parent_path(); !dir.empty() && dir != dir.root_path();
         dir = dir.parent_path()) {
      const auto candidate = dir / "tools" / "wifigw" / "wifigw.py";
      if (std::filesystem::exists(candidate)) return candidate.string();
    }
    return {};
  }

  // Starts the stand-in with `args` (beyond the port and the log); false
  // when it did not say where it listens.
  bool Start(const std::vector<std::string>& args = {}) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zy-wifigw-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return false;
    dir_ = pattern;
    const std::string script = Script();
    if (script.empty()) return false;
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return false;
    std::vector<std::string> argv = {"python3", script, "--port", "0", "--log", LogPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      std::vector<char*> raw;
      for (auto& a : argv) raw.push_back(a.data());
      raw.push_back(nullptr);
      execvp("python3", raw.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toGateway_ = fdopen(in[1], "w");
    fromGateway_ = fdopen(out[0], "r");
    const std::string line = ReadLine();
    const std::string head = "wifigw listening on ";
    if (line.rfind(head, 0) != 0) return false;
    port_ = std::stoi(line.substr(line.rfind(':') + 1));
    return port_ > 0;
  }

  // One command on the stand-in's input; its one-line answer.
  std::string Command(const std::string& line) {
    if (!toGateway_) return {};
    std::fprintf(toGateway_, "%s\n", line.c_str());
    std::fflush(toGateway_);
    return ReadLine();
  }

  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
    if (toGateway_) std::fclose(toGateway_);
    if (fromGateway_) std::fclose(fromGateway_);
    toGateway_ = fromGateway_ = nullptr;
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
    dir_.clear();
  }

  int Port() const { return port_; }
  std::string LogPath() const { return (dir_ / "requests.jsonl").string(); }

  // The logged requests so far, one JSON text each.
  std::vector<std::string> Requests() const {
    std::vector<std::string> lines;
    std::ifstream log(LogPath());
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
  }
  // A field's text in a logged request ("request", "path", "op").
  static std::string Field(const std::string& json, const std::string& name) {
    const std::string key = "\"" + name + "\": \"";
    const size_t at = json.find(key);
    if (at == std::string::npos) return {};
    std::string out;
    for (size_t i = at + key.size(); i < json.size() && json[i] != '"'; ++i) {
      if (json[i] == '\\' && i + 1 < json.size()) ++i;
      out.push_back(json[i]);
    }
    return out;
  }
  // The client's port of a logged request (which connection it came on).
  static int PeerPort(const std::string& json) {
    const size_t at = json.find("\"peer\": [");
    if (at == std::string::npos) return -1;
    const size_t comma = json.find(',', at);
    return std::atoi(json.c_str() + comma + 1);
  }

 private:
  std::string ReadLine() {
    if (!fromGateway_) return {};
    std::string line;
    for (int c; (c = std::fgetc(fromGateway_)) != EOF && c != '\n';) line.push_back(char(c));
    return line;
  }

  std::filesystem::path dir_;
  pid_t pid_ = -1;
  FILE* toGateway_ = nullptr;
  FILE* fromGateway_ = nullptr;
  int port_ = 0;
};

}  // namespace zy::test
