#pragma once
// The report's parameter table from the values a page (or a read) holds:
// every parameter the page shows, in its order, with its text, unit,
// range and state, and beside it a reference scheme's value where one was
// given. What the page shows and what the report prints are the same
// texts, made by the same functions.
#include <functional>
#include <optional>
#include <vector>

#include "drive/HeldValues.h"
#include "report/ReportContent.h"

namespace zembra::report {

class ParameterRows {
 public:
  using FactsOf = std::function<ParameterFacts(drive::Field)>;

  // The fields the table lists: all but those that live only in scheme files.
  static std::vector<drive::Field> Listed();

  static std::vector<ReportParameter> Build(const drive::HeldValues& shown, const FactsOf& facts,
                                            const std::optional<drive::ParameterSet>& reference);
  // How many rows the reference holds and how many of them differ.
  static ReportReference Summarise(const QString& file, const std::vector<ReportParameter>& rows);

  // "已读取", "未读取", "未写入", with "ERR" and "超出范围" after it.
  static QString StateText(const ReportParameter& row);
  // The drive's node as the page sets it: "软件节点 3", "硬件节点".
  static QString NodeText(const drive::HeldValues& shown);
};

}  // namespace zembra::report
