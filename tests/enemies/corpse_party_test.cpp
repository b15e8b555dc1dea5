#include "enemies/bosses/vessa/corpse_party.h"

#include <cmath>
#include <string>
#include <vector>

#include "common/exact.h"
#include "enemies/bosses/vessa/boss_vessa1.h"
#include "enemy_fixture.h"
#include "frame/image_ids.h"
#include "frame/numeric.h"
#include "frame/resources.h"
#include "stage/laser.h"

namespace {

using qmtest::MovesAt;

class CorpsePartyTest : public EnemyFixture {
 protected:
  void SetUp() override {
    EnemyFixture::SetUp();
    boss_ = new (stage_->bossPool) Boss_Vessa1();
    boss_->phase = 22;
    UseFakeImages();
  }

  // A figure named active at once; the boss names nobody after its first frame.
  CorpseParty* StartTurn(int figure, float x, float y) {
    auto* f = new (Enemies()) CorpseParty(figure, x, y, boss_);
    boss_->counterB = figure;
    Frame();
    boss_->counterB = 0;
    return f;
  }

  // Bullets of `graphic` made in each of `frames` frames, the bullets cleared
  // after each frame.
  std::vector<int> SpawnLog(int frames, int graphic) {
    std::vector<int> log;
    for (int i = 0; i < frames; ++i) {
      Frame();
      int n = 0;
      for (const EShot* b : Bullets()) n += b->graphic == graphic;
      log.push_back(n);
      ClearBullets();
    }
    return log;
  }

  std::vector<Scissors*> AllScissors() const {
    std::vector<Scissors*> out;
    for (Enemy* e : LiveTasks<Enemy>(stage_->enemyPool))
      if (e->kind == kKindScissors) out.push_back(static_cast<Scissors*>(e));
    return out;
  }

  Boss_Vessa1* boss_ = nullptr;
};

int Sum(const std::vector<int>& v, std::size_t from = 0, std::size_t to = ~std::size_t{0}) {
  int s = 0;
  for (std::size_t i = from; i < v.size() && i < to; ++i) s += v[i];
  return s;
}

TEST_F(CorpsePartyTest, FigureTwoSpiralTotalsAndFirstBulletsByDifficulty) {
  const struct {
    int d, lastK, total;
  } cases[] = {{0, 120, 288}, {1, 122, 446}, {2, 124, 553}, {3, 128, 688}, {4, 135, 1093}};
  for (const auto& c : cases) {
    SetDifficulty(c.d);
    DeleteAllTasks(Enemies());
    ClearBullets();
    auto* f = StartTurn(2, 60.0f, 240.0f);
    ASSERT_EQ(f->cycle, 1);
    EXPECT_EQ(f->cycleLength, 368 + c.d);
    // Frame i of the log runs Act with c = i + 1; the spiral's k = c - 70.
    const auto log = SpawnLog(f->cycleLength, 212);
    EXPECT_EQ(Sum(log), c.total) << "d " << c.d;
    EXPECT_EQ(Sum(log, 0, 70), 0) << "nothing before k = 1";
    EXPECT_EQ(Sum(log, 70 + c.lastK), 0) << "nothing after the last k";
    if (c.d == 0) {
      EXPECT_EQ(Sum(log, 70, 77), 0) << "k = 1..7";
      EXPECT_EQ(log[77], 1) << "k = 8";
    }
  }
}

TEST_F(CorpsePartyTest, FigureTwoSpiralsAroundThePlayerAndAimsFromItself) {
  PutShip(200.0f, 380.0f);
  auto* f = StartTurn(2, 60.0f, 240.0f);
  Frames(70);  // c = 1..70: warps above the ship
  EXPECT_EQ(f->x, 200.0f);
  EXPECT_EQ(f->y, 240.0f);
  PutShip(150.0f, 380.0f);  // the centre was fixed at k = 1; the aim follows
  Frames(100);              // k = 1..100
  const auto bullets = Bullets();
  ASSERT_FALSE(bullets.empty());
  for (const EShot* b : bullets) {
    const float dist = std::hypot(b->x - 150.0f, b->y - 380.0f);
    EXPECT_GE(dist, 4.0f * 8 + 60.0f - 0.01f);
    EXPECT_EQ(b->pattern, 12);
    EXPECT_EQ(b->i0, 120);
    EXPECT_EQ(b->i1, 190);
    EXPECT_EQ(b->f0, 0.1f);
    EXPECT_EQ(b->f2, 0.01f);
    EXPECT_EQ(b->f1, Atan2f(150.0f - 200.0f, 380.0f - 240.0f));
  }
}

TEST_F(CorpsePartyTest, FigureThreeSweepsFromTheRightThenTheLeft) {
  // Halves of the turn: k = 1..h - 111 and 1..L - h - 111 in a window W = h - 110.
  constexpr int kTurnFrames[5] = {25, 30, 35, 40, 50};
  const struct {
    int d, first, second;
  } cases[] = {{0, 29, 29}, {1, 47, 48}, {2, 71, 71}, {3, 95, 96}, {4, 99, 99}};
  for (const auto& c : cases) {
    SetDifficulty(c.d);
    DeleteAllTasks(Enemies());
    ClearBullets();
    PutShip(180.0f, 300.0f);
    auto* f = StartTurn(3, 320.0f, 210.0f);
    const int L = f->cycleLength;
    const int h = L / 2;
    int first = 0, second = 0, middle = 0;
    for (int cyc = 1; cyc <= L; ++cyc) {
      Frame();
      int n = 0;
      for (const EShot* b : Bullets()) {
        ++n;
        const bool left = cyc >= h;
        EXPECT_EQ(b->x, left ? -40.0f : 400.0f);
        EXPECT_EQ(b->vx > 0.0f, left);
        EXPECT_EQ(b->vy, 0.0f);
        EXPECT_EQ(b->pattern, 6);
        EXPECT_TRUE(b->graphic == 117 || b->graphic == 111);
        EXPECT_EQ(b->i0, kTurnFrames[c.d]);
        EXPECT_TRUE(left ? b->f0 <= 0.0f : b->f0 >= 0.0f);
      }
      if (cyc < h) first += n; else second += n;
      const int k = cyc - 80;
      if (cyc < h && 4 * k > h - 110 && 4 * k <= 3 * (h - 110)) middle += n;
      ClearBullets();
    }
    EXPECT_EQ(first, c.first) << "d " << c.d;
    EXPECT_EQ(second, c.second) << "d " << c.d;
    // About 0.7 of a half falls in the middle half of its window.
    EXPECT_GT(10 * middle, 6 * first) << "d " << c.d;
  }
}

TEST_F(CorpsePartyTest, FigureThreeFirstVolleyComesAfterKOne) {
  auto* f = StartTurn(3, 320.0f, 210.0f);
  const auto log = SpawnLog(f->cycleLength, 111);
  // c = 81 is k = 1: nothing at W = 74.
  EXPECT_EQ(log[80], 0);
  EXPECT_EQ(f->x, 320.0f) << "back home after the turn";
  EXPECT_EQ(f->y, 210.0f);
}

TEST_F(CorpsePartyTest, FigureOneSinksSummonsAWavePerTurnAndRises) {
  const struct {
    int d, count, spacing;
    float step;
  } cases[] = {{0, 3, 35, 6.28318f / 3}, {2, 4, 35, 6.28318f / 4}, {4, 5, 15, 2 * (6.28318f / 5)}};
  for (const auto& c : cases) {
    SetDifficulty(c.d);
    DeleteAllTasks(Enemies());
    auto* f = StartTurn(1, 180.0f, 150.0f);
    const float top = f->y;
    // It sinks by 0.03·(80 - c) while c < 80 and rises by 0.03·(L - c) once c > L - 80.
    float y = top;
    float sunk = top;
    std::vector<int> when;
    std::vector<float> course;
    std::size_t seen = 0;
    for (int cyc = 1; cyc <= f->cycleLength; ++cyc) {
      Frame();
      if (cyc < 80) y += 0.03f * static_cast<float>(80 - cyc);
      if (cyc > f->cycleLength - 80) y -= 0.03f * static_cast<float>(f->cycleLength - cyc);
      if (cyc == 79) sunk = y;
      const auto all = AllScissors();
      // Scissors live 100 frames: note only the new ones.
      for (Scissors* s : all) {
        if (s->age == 1) {
          when.push_back(cyc - 80);
          course.push_back(s->course);
          ++seen;
        }
      }
      if (cyc == 79) {
        EXPECT_EQ(f->y, sunk) << "about 94.8 below";
      }
    }
    EXPECT_EQ(f->y, y) << "risen again";
    ASSERT_EQ(static_cast<int>(when.size()), c.count) << "d " << c.d;
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ(when[i], 5 + i * c.spacing);
      // α = m·(6.28318/n)·i + base angle, the course a quarter turn on.
      EXPECT_EQ(course[i], c.step * static_cast<float>(i) + f->baseAngle + 1.570795f) << "d " << c.d << " " << i;
    }
    EXPECT_EQ(course.back(), f->work0 + 1.570795f);
  }
}

TEST_F(CorpsePartyTest, ScissorsCutAtAge49WithLaserAndTrail) {
  PutShip(-300.0f, -300.0f);
  const float b = 0.3f;  // the course
  // Placed so that it starts at the origin, D = T/2 back along its course:
  // near it, sums keep the last bits of the trail's products.
  const float x0 = qmtest::SinTimes(125.0f, b);
  const float y0 = qmtest::CosTimes(125.0f, b);
  auto* s = new (Enemies()) Scissors(x0, y0, b);
  EXPECT_EQ(s->x, 0.0f);
  EXPECT_EQ(s->y, 0.0f);
  Frames(49);  // a = 0..48: creeping
  EXPECT_EQ(BulletCount(), 0);
  const float xCut = s->x;
  const float yCut = s->y;
  Frame();  // a = 49
  const float vx = qmtest::SinTimes(250.0f, b);
  const float vy = qmtest::CosTimes(250.0f, b);
  ASSERT_EQ(stage_->laserPool->LiveCount(), 1);
  Laser* laser = static_cast<Laser*>(stage_->laserPool->First());
  EXPECT_EQ(laser->kind, 19);
  ASSERT_NE(laser->Head(), nullptr);
  EXPECT_EQ(laser->Head()->x, xCut + 3.0f * vx);
  EXPECT_EQ(laser->Head()->y, yCut + 3.0f * vy);
  EXPECT_EQ(laser->Tail()->x, xCut - vx);
  EXPECT_EQ(laser->Tail()->y, yCut - vy);
  EXPECT_EQ(laser->Head()->graphic, 900);
  int trail = 0;
  for (const EShot* t : Bullets()) {
    if (t->graphic != 201) continue;
    // Point p = (i0 - 10)/3 lies dir(b)·(T/N)·p along the first jump.
    const float along = 250.0f / 20.0f * static_cast<float>((t->i0 - 10) / 3);
    EXPECT_EQ(t->x, xCut + qmtest::SinTimes(along, b)) << t->i0;
    EXPECT_EQ(t->y, yCut + qmtest::CosTimes(along, b)) << t->i0;
    EXPECT_EQ(t->pattern, 12);
    ++trail;
  }
  EXPECT_EQ(trail, 20);
  EXPECT_EQ(s->x, xCut + vx);
  EXPECT_EQ(s->y, yCut + vy);
  Frame();  // a = 50: the second half of the jump
  EXPECT_EQ(s->x, xCut + vx + vx);
  EXPECT_EQ(s->y, yCut + vy + vy);
  Frames(49);  // t = 100: the last frame
  EXPECT_TRUE(IsLive(s));
  Frame();
  EXPECT_FALSE(IsLive(s));
}

TEST_F(CorpsePartyTest, ScissorsSpareThePlayerButNotTheLaser) {
  auto* s = new (Enemies()) Scissors(180.0f, 100.0f, 0.0f);
  Frames(49);
  const float yCut = s->y;
  PutShip(180.0f, yCut + 12.5f * 10);  // on point 10: points 7..13 are within 40
  Frame();
  int trail = 0;
  for (const EShot* b : Bullets()) trail += b->graphic == 201;
  EXPECT_EQ(trail, 20 - 7);
  EXPECT_EQ(stage_->laserPool->LiveCount(), 1);
}

TEST_F(CorpsePartyTest, ScissorsWithoutLaserRoomMakeNoEndsAndAnOrphanEndIsLetGo) {
  PutShip(-300.0f, -300.0f);
  // A full laser pool: neither end.
  while (stage_->laserPool->FreeCount() >= 2) new (stage_->laserPool) Laser(nullptr, nullptr, 0);
  new (Enemies()) Scissors(180.0f, 100.0f, 0.0f);
  Frames(50);
  for (const EShot* b : Bullets()) EXPECT_NE(b->graphic, 900);
  DeleteAllTasks(stage_->laserPool);
  ClearBullets();
  DeleteAllTasks(Enemies());

  // Room for one end only: the laser is made without ends and the end goes.
  new (Enemies()) Scissors(180.0f, 100.0f, 0.0f);
  Frames(49);
  while (BulletPool()->FreeCount() > 2) CreateEShot(EShotParam::Make(0, 0, 0, 0, 101, 0));
  Frame();
  int ends = 0;
  for (const EShot* b : Bullets()) {
    if (b->graphic != 900) continue;
    ++ends;
    EXPECT_EQ(b->pattern, 40) << "released at once";
  }
  EXPECT_EQ(ends, 1);
}

TEST_F(CorpsePartyTest, TurnsOverlapAndAllVanishWhenTheCardEnds) {
  auto* one = new (Enemies()) CorpseParty(1, 180.0f, 150.0f, boss_);
  auto* two = new (Enemies()) CorpseParty(2, 60.0f, 240.0f, boss_);
  auto* three = new (Enemies()) CorpseParty(3, 320.0f, 210.0f, boss_);
  Frame();
  EXPECT_EQ(one->cycle, 0) << "no figure named before the first choice";
  ASSERT_EQ(Particles().size(), 3u) << "each warps in at t = 1";
  boss_->counterB = 1;
  Frames(100);
  boss_->counterB = 2;  // figure 1's turn goes on
  Frame();
  EXPECT_EQ(one->cycle, 101);
  EXPECT_EQ(two->cycle, 1);
  EXPECT_EQ(three->cycle, 0);
  const std::size_t before = Particles().size();
  boss_->phase = 23;
  Frame();
  EXPECT_FALSE(IsLive(one) || IsLive(two) || IsLive(three));
  const auto particles = Particles();
  ASSERT_GE(particles.size(), before + 6);
  int fourteen = 0, fifteen = 0;
  for (const Particle* p : particles) {
    fourteen += p->kind == 14;
    fifteen += p->kind == 15;
  }
  EXPECT_EQ(fourteen, 3);
  EXPECT_EQ(fifteen, 3);
}

TEST_F(CorpsePartyTest, AFigureWhoseBossIsGoneVanishes) {
  auto* f = new (Enemies()) CorpseParty(1, 180.0f, 150.0f, boss_);
  Frame();
  ASSERT_TRUE(IsLive(f));
  delete boss_;
  // A new boss in the same node is not taken for the old one.
  auto* next = new (stage_->bossPool) Boss_Vessa1();
  next->phase = 22;
  next->counterB = 1;
  Frame();
  EXPECT_FALSE(IsLive(f));
  boss_ = next;
}

TEST_F(CorpsePartyTest, FiguresDrawAfterTheirFirst30FramesFigureThreeMirroredOnTheLeft) {
  SetDifficulty(0);
  auto* f = new (Enemies()) CorpseParty(3, 320.0f, 210.0f, boss_);
  auto& calls = RecordKitCalls();
  Frames(29);
  f->Draw();
  EXPECT_TRUE(calls.empty());
  boss_->counterB = 3;
  Frame();  // age 30 -> 31; the turn starts
  boss_->counterB = 0;
  Frames(184 + 40);  // second half, visible again at c = h + 30
  calls.clear();
  f->Draw();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(std::string(calls[1].name), "DrawImageMirrored");
  EXPECT_EQ(calls[1].handle, g_imageTable[img::kAttackObjectFirst + 2]);
}

}  // namespace
