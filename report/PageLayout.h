#pragma once
// Puts blocks of known height onto pages of one height, in order: a block
// that does not fit on what is left of a page starts the next one; a block
// that keeps with the next never ends a page while the two would fit on a
// fresh one; and a table row that starts a page brings its table's header
// along, so every page of a long table opens with the header. Only
// heights: what a block draws is the painter's business.
#include <vector>

namespace zembra::report {

struct LayoutBlock {
  double height = 0;
  bool keepWithNext = false;
  bool breakBefore = false;  // always starts a page
  int header = -1;           // the block repeated above this one at the top of a page, or -1
};

struct PlacedBlock {
  int block = 0;
  double top = 0;
  bool repeated = false;  // a header placed again, above a row that starts this page
};

using LaidOutPage = std::vector<PlacedBlock>;

class PageLayout {
 public:
  // A block taller than a page gets a page of its own and overflows it;
  // the painter sizes plots and rows so none does.
  static std::vector<LaidOutPage> Paginate(const std::vector<LayoutBlock>& blocks, double pageHeight);
};

}  // namespace zembra::report
