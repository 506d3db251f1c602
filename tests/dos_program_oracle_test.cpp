// The block processor against the oracle, which steps one instruction at a
// time (fuzz/dos_program/oracle): a few hundred programs of each kind, the
// same every run. fuzz/dos_program/oracle/oracle_fuzz judges as many more
// as one likes.
#include <gtest/gtest.h>

#include "fuzz/dos_program/oracle/agreement.h"
#include "fuzz/dos_program/oracle/program_kinds.h"

namespace {

constexpr uint64_t ProgramsOfEachKind = 200;
constexpr uint64_t InstructionLimit = 3000;

class OracleAgrees : public ::testing::TestWithParam<oracle::ProgramKind> {};

TEST_P(OracleAgrees, OnEveryProgramOfTheKind) {
    uint64_t followed = 0;
    for (uint64_t seed = 0; seed < ProgramsOfEachKind; ++seed) {
        const auto program = oracle::MakeProgram(GetParam(), seed);
        const oracle::Verdict verdict = oracle::Judge(program, seed % 2 == 1, InstructionLimit);
        followed += verdict.followed;
        EXPECT_EQ(verdict.disagreement, "") << "seed " << seed;
    }
    EXPECT_GT(followed, ProgramsOfEachKind * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OracleAgrees, ::testing::ValuesIn(oracle::ProgramKinds),
                         [](const auto& info) {
                             std::string name = oracle::KindName(info.param);
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
