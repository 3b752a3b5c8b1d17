/*
 * Keeps the installed help service in one global pointer. When none is installed, it falls back to
 * a headless service that writes each request to standard error and reports failure. RecordedHelp
 * installs itself on construction and restores the service it replaced on destruction, so
 * recorders must be destroyed in reverse order of creation. A recorder stores each request and
 * reports it shown.
 */
#include "platform/HelpService.h"

#include <cstdio>

namespace quarnel {

namespace {

class HeadlessHelp : public HelpService {
 public:
  bool showContext(int context) override {
    std::fprintf(stderr, "help context %d\n", context);
    return false;
  }
  bool showContents(int data) override {
    std::fprintf(stderr, "help contents %d\n", data);
    return false;
  }
  void showAbout() override { std::fprintf(stderr, "about box\n"); }
};

HeadlessHelp gHeadless;
HelpService* gService = nullptr;

}  // namespace

HelpService& helpService() { return gService ? *gService : gHeadless; }
void setHelpService(HelpService* service) { gService = service; }

RecordedHelp::RecordedHelp() : previous_(gService) { gService = this; }
RecordedHelp::~RecordedHelp() { gService = previous_; }

bool RecordedHelp::showContext(int context) {
  requests_.push_back({Kind::Context, context});
  return true;
}

bool RecordedHelp::showContents(int data) {
  requests_.push_back({Kind::Contents, data});
  return true;
}

void RecordedHelp::showAbout() { requests_.push_back({Kind::About, 0}); }

std::vector<int> RecordedHelp::contexts() const {
  std::vector<int> out;
  for (const Request& r : requests_)
    if (r.kind == Kind::Context) out.push_back(r.number);
  return out;
}

}  // namespace quarnel
