// fake_service: runs the loopback fake of the cloud service until SIGINT or
// SIGTERM. Prints the port, the roots and the CA bundle path on stdout.
//
//   fake_service [--port N] [--root /brindle/]
//                [--account login_id:password:user_id[:nick_name]]...
//                [--demo] [--update-package FILE]
//
// --demo serves the demo world (tests/fake_service/demo_world.h) and prints
// its login and the page addresses for data/config.json; --update-package
// offers FILE (made by update_signer) to the update check.

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "tests/fake_service/fake_service.h"

#if defined(BRINDLE_FAKE_HAVE_PROTO) && __has_include("tests/fake_service/account_handlers.h")
#include "tests/fake_service/account_handlers.h"
#include "tests/fake_service/demo_world.h"
#include "tests/fake_service/update_handlers.h"
// Turns the command line into a configured FakeService, starts it, prints where it can be reached
// and sleeps in sigwait until told to stop. Options are all read before handlers are built, and
// handlers are in place before Start, so the first request already finds them. Bad options or an
// unreadable package end with status 2, a failed Start with status 1. This macro switches on the
// parts that need the message handlers.
#define FAKE_SERVICE_HAS_ACCOUNT_HANDLERS 1
#endif

namespace {

// Cuts at the first three colons, so a login or password cannot hold one but a nick name can:
// "u:pw:7:A:B" gives "u", "pw", 7 and "A:B". On false the account may be partly filled.
bool ParseAccount(const std::string& text, fake::FakeAccount* account) {
  size_t first = text.find(':');
  // A missing first colon carries npos over to second, so one test covers both.
  size_t second = first == std::string::npos ? first : text.find(':', first + 1);
  if (second == std::string::npos) return false;
  size_t third = text.find(':', second + 1);
  account->login_id = text.substr(0, first);
  account->password = text.substr(first + 1, second - first - 1);
  std::string id =
      text.substr(second + 1, third == std::string::npos ? std::string::npos : third - second - 1);
  char* end = nullptr;
  account->user_id = std::strtoll(id.c_str(), &end, 10);
  // The whole field must be the number: "7x" stops at the x and is refused.
  if (id.empty() || !end || *end != '\0') return false;
  if (third != std::string::npos) account->nick_name = text.substr(third + 1);
  return !account->login_id.empty();
}

}  // namespace

int main(int argc, char** argv) {
  // Block the stop signals before any thread starts, then wait for one.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  // Threads inherit this mask, so a signal stays pending for sigwait instead of ending the process
  // on some other thread.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  fake::FakeService service;
  bool demo = false;
  std::string update_package;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // An option given last without its value falls through to the usage text.
    bool has_value = i + 1 < argc;
    if (arg == "--port" && has_value) {
      service.set_port(std::atoi(argv[++i]));
    } else if (arg == "--root" && has_value) {
      service.set_root_path(argv[++i]);
    } else if (arg == "--account" && has_value) {
      fake::FakeAccount account;
      if (!ParseAccount(argv[++i], &account)) {
        std::fprintf(stderr, "bad --account %s\n", argv[i]);
        return 2;
      }
      service.AddAccount(account);
    } else if (arg == "--demo") {
      demo = true;
    } else if (arg == "--update-package" && has_value) {
      update_package = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: %s [--port N] [--root /brindle/] "
                   "[--account login_id:password:user_id[:nick_name]]... "
                   "[--demo] [--update-package FILE]\n",
                   argv[0]);
      return 2;
    }
  }
#if defined(FAKE_SERVICE_HAS_ACCOUNT_HANDLERS)
  // Profile, push-message and invitation operations.
  fake::AccountService account_service(&service);
  std::unique_ptr<fake::DemoWorld> demo_world;
  if (demo) demo_world = std::make_unique<fake::DemoWorld>(&service, &account_service);
  // The demo world answers the update check itself.
  std::unique_ptr<fake::UpdateServer> own_updates;
  if (!demo_world) own_updates = std::make_unique<fake::UpdateServer>(&service);
  // Exactly one of the two owners exists, so the reference is bound either way.
  fake::UpdateServer& updates = demo_world ? *demo_world->updates() : *own_updates;
  if (!update_package.empty()) {
    std::ifstream in(update_package, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // A file that could not be opened leaves the stream failed.
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", update_package.c_str());
      return 2;
    }
    updates.Offer(bytes.str());
  }
#else
  if (demo || !update_package.empty()) {
    std::fprintf(stderr, "fake_service: built without the message handlers\n");
    return 2;
  }
#endif
  if (!service.Start()) {
    std::fprintf(stderr, "fake_service: cannot start\n");
    return 1;
  }
  std::printf(
      "port=%d\nhttp_root=%s\nhttps_root=%s\nserver_path=%s\n"
      "ca_bundle=%s\n",
      service.port(), service.http_root().c_str(), service.https_root().c_str(),
      service.server_path().c_str(), service.ca_bundle_path().c_str());
#if defined(FAKE_SERVICE_HAS_ACCOUNT_HANDLERS)
  if (demo_world) {
    std::printf("demo_login=%s\ndemo_password=%s\nconfig_json=%s\n", fake::DemoWorld::kDemoLogin,
                fake::DemoWorld::kDemoPassword, demo_world->PagesConfigJson().c_str());
  }
#endif
  std::printf("ready\n");
  // Into a pipe stdout is fully buffered; without the flush a parent waiting for "ready" would see
  // nothing while sigwait blocks.
  std::fflush(stdout);
  int received = 0;
  sigwait(&stop_signals, &received);
  // Stop joins the serving threads first, so no handler is still using the demo world when it is
  // destroyed below.
  service.Stop();
#if defined(FAKE_SERVICE_HAS_ACCOUNT_HANDLERS)
  demo_world.reset();
#endif
  return 0;
}
