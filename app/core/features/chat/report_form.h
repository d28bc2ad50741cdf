#pragma once

#include <array>

namespace kestrow {

// The three reasons of the report dialog and what submitting them means. The reasons are not sent,
// stored or handed to anyone: the report only tells the person it was taken.
class ReportForm {
 public:
  enum class Outcome {
    noReason,  // "Please select the reporting behavior!", the dialog stays
    offline,   // "Please confirm network connection", the dialog stays
    reported,  // "Report successfully!", the dialog closes
  };

  bool ticked(int reason) const { return reason >= 0 && reason < 3 && _ticked[reason]; }
  void toggle(int reason) {
    if (reason >= 0 && reason < 3) _ticked[reason] = !_ticked[reason];
  }
  Outcome submit(bool networkUp) const {
    if (!_ticked[0] && !_ticked[1] && !_ticked[2]) return Outcome::noReason;
    return networkUp ? Outcome::reported : Outcome::offline;
  }

  static const char* toastKey(Outcome outcome) {
    switch (outcome) {
      case Outcome::noReason:
        return "report_dialog.error";
      case Outcome::offline:
        return "supplement.noNet";
      case Outcome::reported:
        break;
    }
    return "report_dialog.success";
  }

 private:
  // The first reason starts ticked at every opening.
  std::array<bool, 3> _ticked{true, false, false};
};

}  // namespace kestrow
