// Exact endgames: the three-man tables of the test data and tables written
// from the retrograde solver, plain and compressed, give the engine the
// distances to mate that the solver and the published figures say.
#include <gtest/gtest.h>

#include "core/fen.h"
#include "core/movegen.h"
#include "harness.h"
#include "tablebase/nalimov.h"
#include "tb_solver.h"
#include "tb_test_files.h"

namespace {

using namespace tb_files;

struct Sample {
  const char* fen;
  int mate;  // the "score mate" of the root
};
// The samples of the test data's tables.
const Sample samples[] = {
    {"8/8/8/5k2/8/8/1Q6/K7 w - - 0 1", 10}, {"8/8/8/8/4k3/8/1Q6/K7 b - - 0 1", -10},
    {"8/8/8/8/8/2k5/1R6/K7 w - - 0 1", 16}, {"8/8/8/8/8/8/1Rk5/K7 b - - 0 1", -16},
    {"8/8/8/1k6/8/8/K5P1/8 w - - 0 1", 28}, {"8/8/8/k7/8/K7/6P1/8 b - - 0 1", -28},
};

// The same position with the colours exchanged: ranks flipped, the pieces'
// colours and the side to move swapped.
std::string exchange_colours(const std::string& fen) {
  std::string board = fen.substr(0, fen.find(' '));
  std::vector<std::string> ranks;
  for (size_t at = 0;;) {
    size_t slash = board.find('/', at);
    ranks.push_back(board.substr(at, slash - at));
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  std::string out;
  for (size_t r = ranks.size(); r-- > 0;) {
    for (char c : ranks[r]) out += (char)(isupper(c) ? tolower(c) : islower(c) ? toupper(c) : c);
    if (r) out += '/';
  }
  return out + (fen.find(" w ") != std::string::npos ? " b - - 0 1" : " w - - 0 1");
}

struct RootResult {
  std::string score;  // "mate 10", "cp 55"
  std::string move;
};

// One search of each position with the tables of `path`.
std::vector<RootResult> search_all(const std::string& path, const std::vector<std::string>& fens) {
  EngineProcess e;
  e.send("setoption name OwnBook value false");
  e.send("setoption name NalimovPath value " + path);
  std::vector<RootResult> results;
  for (const std::string& fen : fens) {
    e.send("position fen " + fen);
    e.send("go depth 6");
    bool ok = false;
    RootResult r;
    for (const std::string& line : e.read_until("bestmove", &ok, 60000)) {
      size_t at = line.find(" score ");
      if (line.rfind("info depth", 0) == 0 && at != std::string::npos) {
        size_t end = line.find(' ', line.find(' ', at + 7) + 1);
        r.score = line.substr(at + 7, end - at - 7);
      }
      if (line.rfind("bestmove ", 0) == 0) r.move = line.substr(9, line.find(' ', 9) - 9);
    }
    EXPECT_TRUE(ok) << fen;
    results.push_back(r);
  }
  e.send("quit");
  EXPECT_EQ(e.wait_exit(), 0);
  return results;
}

std::vector<std::string> sample_fens() {
  std::vector<std::string> fens;
  for (const Sample& s : samples) {
    fens.push_back(s.fen);
    fens.push_back(exchange_colours(s.fen));
  }
  return fens;
}

std::string mate_text(int n) { return "mate " + std::to_string(n); }

TEST(TbEndgames, TestDataGivesTheSampleLines) {
  const std::vector<std::string> fens = sample_fens();
  for (const char* form : {"plain", "compressed"}) {
    std::vector<RootResult> got = search_all(data_dir(form), fens);
    for (size_t i = 0; i < fens.size(); i++)
      EXPECT_EQ(got[i].score, mate_text(samples[i / 2].mate)) << form << ": " << fens[i];
  }
}

// The solver's result for a three-man position, with the strong side's pieces
// taken as white.
int32_t solver_result(const tb_solver::Table* const tables[3], const ST_POSITION* pos) {
  for (int colour = 0; colour < 2; colour++)
    for (int type : {QUEEN, ROOK, PAWN}) {
      int ps = pos->first_of(make_piece(colour, type));
      if (ps >= 120) continue;
      const tb_solver::Table* t = tables[type == QUEEN ? 0 : type == ROOK ? 1 : 2];
      int flip = colour ? 56 : 0;
      return t->at((int)pos->side ^ colour, square_64(pos->king_square(colour)) ^ flip,
                   square_64(pos->king_square(colour ^ 1)) ^ flip, square_64(ps) ^ flip);
    }
  return tb_solver::DRAW;
}

struct Solved {
  tb_solver::Table q = tb_solver::solve('q');
  tb_solver::Table r = tb_solver::solve('r');
  tb_solver::Table p = tb_solver::solve('p', &q, &r);
  const tb_solver::Table* all[3] = {&q, &r, &p};
};

int expected_score(int32_t r) {
  if (tb_solver::is_win(r)) return MATE_SCORE - 2 * ((r - tb_solver::WIN + 1) / 2);
  if (tb_solver::is_loss(r)) return -MATE_SCORE + 2 * ((r - tb_solver::LOSS) / 2);
  return 0;
}

TEST(TbEndgames, SolverAgreesWithPublishedFiguresAndTheTestData) {
  Solved s;
  // The longest wins: mate in 10 (queen), 16 (rook), 28 (pawn), in plies.
  const int longest[3] = {19, 31, 55};
  for (int k = 0; k < 3; k++) {
    int best = 0;
    for (int32_t r : s.all[k]->result)
      if (tb_solver::is_win(r)) best = std::max(best, r - tb_solver::WIN);
    EXPECT_EQ(best, longest[k]) << s.all[k]->name();
  }
  // Every position of the three tables, as the table has its colours and
  // exchanged: the probe of the test data's files gives the solver's score.
  ASSERT_EQ(nalimov.init(data_dir("compressed").c_str(), 4), 3);
  int checked = 0, wrong = 0;
  for (const tb_solver::Table* t : s.all)
    for (int stm = 0; stm < 2; stm++)
      for (int wk = 0; wk < 64; wk++)
        for (int bk = 0; bk < 64; bk++)
          for (int ps = 0; ps < 64; ps++) {
            int32_t r = t->at(stm, wk, bk, ps);
            if (r == tb_solver::ILLEGAL) continue;
            std::string fen = tb_solver::fen_of(t->piece, stm, wk, bk, ps);
            for (const std::string& f : {fen, exchange_colours(fen)}) {
              ASSERT_TRUE(set_position_from_fen(f.c_str())) << f;
              int score = 0;
              bool found = nalimov.probe(&current_position, 0, &score);
              checked++;
              if (!found || score != expected_score(r)) {
                if (++wrong < 10) ADD_FAILURE() << f << ": probe " << found << " " << score;
              }
            }
          }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(checked, 250000);
}

TEST(TbEndgames, SolverTablesPlayTheMates) {
  Solved s;
  Scratch dir;
  const std::string plain = make_dir(dir.path, "plain"), packed = make_dir(dir.path, "compressed");
  for (const tb_solver::Table* t : s.all) {
    ASSERT_TRUE(tb_solver::write_tables(*t, plain, false)) << t->name();
    ASSERT_TRUE(tb_solver::write_tables(*t, packed, true)) << t->name();
  }
  const std::vector<std::string> fens = sample_fens();
  for (const std::string& path : {plain, packed}) {
    std::vector<RootResult> got = search_all(path, fens);
    for (size_t i = 0; i < fens.size(); i++) {
      ASSERT_TRUE(set_position_from_fen(fens[i].c_str()));
      const int32_t root = solver_result(s.all, &current_position);
      EXPECT_EQ(got[i].score, mate_text(samples[i / 2].mate)) << path << ": " << fens[i];
      EXPECT_EQ(expected_score(root) > 0 ? 1 : -1, samples[i / 2].mate > 0 ? 1 : -1);
      // The move keeps the exact distance: one ply less, for the other side.
      T_MOVE m = parse_move_text(got[i].move.c_str());
      ASSERT_NE(m, 0u) << got[i].move;
      ST_UNDO undo;
      make_move(&current_position, m, &undo);
      const int32_t child = solver_result(s.all, &current_position);
      if (tb_solver::is_win(root))
        EXPECT_EQ(child, tb_solver::LOSS + (root - tb_solver::WIN) - 1)
            << fens[i] << " " << got[i].move;
      else
        EXPECT_EQ(child, tb_solver::WIN + (root - tb_solver::LOSS) - 1)
            << fens[i] << " " << got[i].move;
    }
  }
}

}  // namespace
