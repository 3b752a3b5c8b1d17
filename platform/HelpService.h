#pragma once
// Help topics and the About box, asked for from any layer as boxes are through prompts(): a
// window calls helpService() and needs no hook of its own, so none can be left unwired. The
// program installs the service that shows the help window and the About box; tests install
// one of their own or a RecordedHelp.
#include <QString>
#include <vector>

namespace quarnel {

// Topics of the Help menus' "Introduction" and "Project Tour", the same in every window.
inline constexpr int kIntroductionHelp = 710;
inline constexpr int kProjectTourHelp = 760;
// What the main window's "Contents" passes (the working windows pass 0).
inline constexpr int kMainWindowContentsData = 28;

class HelpService {
 public:
  virtual ~HelpService() = default;
  // The topic of a help context number; false when nothing could show it (the reason shown).
  virtual bool showContext(int context) = 0;
  // The contents; data is what the asking window passes (0 from the working windows, 28 from
  // the main window) and chooses no topic of its own.
  virtual bool showContents(int data) = 0;
  // The About box, modally.
  virtual void showAbout() = 0;
};

// The service in use. Without one installed, a request is written to standard error and
// nothing shows.
HelpService& helpService();
// Installs a service (not owned); nullptr restores the default.
void setHelpService(HelpService* service);

// For tests: records every request instead of showing anything, installed while it lives.
class RecordedHelp : public HelpService {
 public:
  enum class Kind { Context, Contents, About };
  struct Request {
    Kind kind;
    int number;  // the context, or the contents' data; 0 for About
    bool operator==(const Request&) const = default;
  };
  RecordedHelp();
  ~RecordedHelp() override;
  RecordedHelp(const RecordedHelp&) = delete;
  RecordedHelp& operator=(const RecordedHelp&) = delete;

  bool showContext(int context) override;
  bool showContents(int data) override;
  void showAbout() override;

  const std::vector<Request>& requests() const { return requests_; }
  // The contexts asked for, in order.
  std::vector<int> contexts() const;

 private:
  std::vector<Request> requests_;
  HelpService* previous_ = nullptr;
};

}  // namespace quarnel
