// The command line: the two debug switches with their token rules, and the
// options beside them.
#include <gtest/gtest.h>

#include "app/CommandLineOptions.h"
#include "app/DebugSwitches.h"

namespace zembra {
namespace {

TEST(DebugSwitches, TokenRules) {
  EXPECT_TRUE(DebugSwitches::Scan("zembra /XRBLNOQ"));
  EXPECT_TRUE(DebugSwitches::Scan("zembra /j"));          // any letter case
  EXPECT_TRUE(DebugSwitches::Scan("zembra /xrblnoq"));
  EXPECT_FALSE(DebugSwitches::Scan("zembra /JX"));        // a character appended
  EXPECT_FALSE(DebugSwitches::Scan("zembra x/J"));
  EXPECT_TRUE(DebugSwitches::Scan("zembra  /J"));         // two blanks before it
  EXPECT_TRUE(DebugSwitches::Scan("zembra --simulate /J --port x"));
  EXPECT_FALSE(DebugSwitches::Scan("/J"));                // the program path is never a token
  EXPECT_FALSE(DebugSwitches::Scan(""));
  EXPECT_FALSE(DebugSwitches::Scan("zembra "));
  // A path with blanks: its later pieces are tokens like any other.
  EXPECT_TRUE(DebugSwitches::Scan("/opt/x /J tools/zembra"));
  EXPECT_FALSE(DebugSwitches::Scan("/opt/my tools/zembra"));
}

TEST(CommandLineOptions, PortSimulateHelpAndErrors) {
  auto p = CommandLineOptions::Parse({"zembra", "--port", "/dev/ttyUSB0", "/J"});
  EXPECT_TRUE(p.error.isEmpty());
  EXPECT_EQ(p.portOverride, QStringLiteral("/dev/ttyUSB0"));
  EXPECT_TRUE(p.debugMode);
  EXPECT_FALSE(p.simulate);

  EXPECT_EQ(CommandLineOptions::Parse({"zembra", "--port=/dev/pts/3"}).portOverride, QStringLiteral("/dev/pts/3"));
  EXPECT_TRUE(CommandLineOptions::Parse({"zembra", "--simulate"}).simulate);
  EXPECT_TRUE(CommandLineOptions::Parse({"zembra", "--help"}).showHelp);
  EXPECT_TRUE(CommandLineOptions::Parse({"zembra", "--version"}).showVersion);
  EXPECT_FALSE(CommandLineOptions::Parse({"zembra", "--simulate"}).showVersion);
  EXPECT_FALSE(CommandLineOptions::Parse({"zembra", "--port"}).error.isEmpty());
  EXPECT_FALSE(CommandLineOptions::Parse({"zembra", "--port="}).error.isEmpty());
  EXPECT_FALSE(CommandLineOptions::Parse({"zembra", "--frobnicate"}).error.isEmpty());
  EXPECT_FALSE(CommandLineOptions::Parse({"zembra", "--simulate", "--port", "/dev/x"}).error.isEmpty());
  EXPECT_TRUE(CommandLineOptions::HelpText().contains(QStringLiteral("--simulate")));
  EXPECT_TRUE(CommandLineOptions::HelpText().contains(QStringLiteral("--version")));
}

// The virtual drive's own options pass through to it, and only with
// --simulate: without a simulated drive they would silently do nothing.
TEST(CommandLineOptions, DriveOptionsGoToTheSimulatedDriveOnly) {
  const auto p = CommandLineOptions::Parse({"zembra", "--turnaround-us", "1500", "--simulate", "/J"});
  EXPECT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  EXPECT_TRUE(p.simulate);
  EXPECT_TRUE(p.debugMode);
  EXPECT_EQ(p.simulatedDrive.turnaround.count(), 1500);
  const auto loaded = CommandLineOptions::Parse({"zembra", "--simulate", "--inertia=5", "--trace", "t.csv"});
  EXPECT_TRUE(loaded.error.isEmpty()) << loaded.error.toStdString();
  EXPECT_EQ(loaded.simulatedDrive.plant.inertia, 5.0);
  EXPECT_EQ(loaded.simulatedDrive.tracePath, "t.csv");

  const auto bad = CommandLineOptions::Parse({"zembra", "--simulate", "--turnaround-us=later"});
  EXPECT_TRUE(bad.error.contains(QStringLiteral("--turnaround-us"))) << bad.error.toStdString();
  const auto alone = CommandLineOptions::Parse({"zembra", "--turnaround-us=10"});
  EXPECT_TRUE(alone.error.contains(QStringLiteral("--simulate"))) << alone.error.toStdString();
  EXPECT_TRUE(CommandLineOptions::HelpText().contains(QStringLiteral("--turnaround-us")));
  EXPECT_TRUE(CommandLineOptions::HelpText().contains(QStringLiteral("--inertia")));
}

}  // namespace
}  // namespace zembra
