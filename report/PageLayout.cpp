#include "report/PageLayout.h"

namespace zembra::report {
namespace {

// The height from `first` through the last block it keeps with.
double ChainHeight(const std::vector<LayoutBlock>& blocks, std::size_t first) {
  double height = 0;
  std::size_t i = first;
  for (; i < blocks.size(); ++i) {
    if (i > first && blocks[i].breakBefore) break;  // it goes to a page of its own anyway
    height += blocks[i].height;
    if (!blocks[i].keepWithNext) break;
  }
  return height;
}

class Pager {
 public:
  Pager(const std::vector<LayoutBlock>& blocks, double pageHeight) : m_blocks(blocks), m_height(pageHeight) {
    m_pages.emplace_back();
  }

  void Place(std::size_t i) {
    const LayoutBlock& block = m_blocks[i];
    const bool rowOfTable = block.header >= 0 && static_cast<std::size_t>(block.header) != i;
    if (!Page().empty() && (block.breakBefore || m_top + Need(i, rowOfTable) > m_height)) NewPage();
    if (Page().empty() && rowOfTable) Put(block.header, true);
    Put(static_cast<int>(i), false);
  }

  std::vector<LaidOutPage> Pages() && { return std::move(m_pages); }

 private:
  // What must fit with block i: it and the blocks it keeps with; a chain
  // that no page holds (with the header a row brings) is not kept together.
  double Need(std::size_t i, bool rowOfTable) const {
    const double header = rowOfTable ? m_blocks[static_cast<std::size_t>(m_blocks[i].header)].height : 0;
    const double chain = ChainHeight(m_blocks, i);
    return chain + header > m_height ? m_blocks[i].height : chain;
  }
  LaidOutPage& Page() { return m_pages.back(); }
  void NewPage() {
    m_pages.emplace_back();
    m_top = 0;
  }
  void Put(int block, bool repeated) {
    Page().push_back({block, m_top, repeated});
    m_top += m_blocks[static_cast<std::size_t>(block)].height;
  }

  const std::vector<LayoutBlock>& m_blocks;
  double m_height;
  double m_top = 0;
  std::vector<LaidOutPage> m_pages;
};

}  // namespace

std::vector<LaidOutPage> PageLayout::Paginate(const std::vector<LayoutBlock>& blocks, double pageHeight) {
  Pager pager(blocks, pageHeight);
  for (std::size_t i = 0; i < blocks.size(); ++i) pager.Place(i);
  std::vector<LaidOutPage> pages = std::move(pager).Pages();
  if (pages.size() == 1 && pages.front().empty()) pages.clear();
  return pages;
}

}  // namespace zembra::report
