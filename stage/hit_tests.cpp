/*
 * Works out player shots and bombs against enemies and boss parts, enemy bullets against the ship,
 * and what each kill and graze gives. Enemy::HitTestShot and HitBox::HitTestShot first apply their
 * own exclusions and then share HitTestShotAt, which returns 0 for a miss, 1 for a point hit that
 * makes a spark, and 2 for a beam hit. The TakeShotDamage members turn a hit into HP loss through
 * ShotDamage. Enemy::Kill looks the enemy's kind up in kKillTable to pick the sound, drop codes,
 * score and particles, and passes the drops to DropItems. The functions share g_gameStatus (power,
 * difficulty, kill counters, dropCounter) and the item pool of CurrentStage.
 */
#include "stage/hit_tests.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "enemies/bosses/boss.h"
#include "enemies/enemy.h"
#include "enemies/stage2_enemies.h"
#include "frame/angles.h"
#include "frame/game_status.h"
#include "frame/numeric.h"
#include "frame/sound_table.h"
#include "platform/kit.h"
#include "stage/eshot.h"
#include "stage/item.h"
#include "stage/my_bomb.h"
#include "stage/my_ship.h"
#include "stage/my_shot.h"
#include "stage/particle.h"
#include "stage/scene_stage.h"
#include "stage/score.h"

namespace {

// kQuarterTurn is exactly half of kPi as written, so four quarter turns sum to this kPi times two.
constexpr float kPi = 3.14159f;
constexpr float kQuarterTurn = 1.570795f;

void PlayCrash(int effect) { PlaySoundEffect(g_soundTable.se[effect], true, false); }

// The flash where a shot meets its target.
void Spark(const Character& target, const MyShot& shot) {
  // Particle 17 sits halfway between the two centres: a target at (100, 200) and a shot at (110,
  // 180) put it at (105, 190).
  Particle::InitAt(17, (target.x + shot.x) * 0.5f, (target.y + shot.y) * 0.5f, 0, nullptr);
}

// The shot test of enemies and boss parts once their own exclusions have
// passed: `radius` the target's, `beamAge` the age the beam's flash starts at.
int HitTestShotAt(const Character& target, float radius, std::int32_t beamAge, const MyShot& shot) {
  // reach is added to the target's radius below, so a shot hits when its centre is closer than
  // radius + reach to the target's centre.
  float reach = 0.0f;
  switch (shot.kind) {
    case shot_kind::kStraight: reach = 24.0f; break;
    case shot_kind::kSpread:
    case shot_kind::kNeedle: reach = 13.0f; break;
    case shot_kind::kGuided:
    case shot_kind::kReflected: reach = 20.0f; break;
    case shot_kind::kBeam: {
      // The beam reaches from just below the ship to the top of the field.
      if (!(target.y < shot.y + 16.0f)) return 0;
      // The beam's band is 48 pixels wide and is widened by the target's radius on each side.
      if (!(shot.x - 24.0f - radius < target.x && target.x < shot.x + 24.0f + radius)) return 0;
      // offset is the target's side distance from the beam axis, held to ±24: a target 40 pixels
      // to the right gives 24.
      const int offset = std::clamp(TruncToInt(target.x - shot.x), -24, 24);
      // A beam hit shows its own particle 18 at the target's height instead of a spark, timed by
      // beamAge.
      Particle::InitTimed(18, shot.x, target.y, beamAge, offset, 0.0f, 0.0f);
      return 2;
    }
    // Any kind not listed, the orbit shot included, never hits here.
    default: return 0;
  }
  // Example: a straight shot 35 pixels from a 16-radius enemy leaves a gap of 19, and 19 − 24 < 0
  // is a hit.
  const float gap = GetDistance(target.x, target.y, shot.x, shot.y) - radius;
  // Written as a negated comparison, so a gap that is not a number counts as a miss.
  if (!(gap - reach < 0.0f)) return 0;
  Spark(target, shot);
  return 1;
}

// Kind 6 against enemies shrinks with the difficulty.
int ScaleReflectedDamage(int damage, int difficulty) {
  static constexpr std::array<float, 5> kShare = {1.0f, 0.8f, 0.4f, 0.2f, 0.1f};
  // Difficulty 0, and any value outside 1..4, keeps the full damage.
  if (difficulty <= 0 || difficulty >= static_cast<int>(kShare.size())) return damage;
  // Example: 30 damage at difficulty 2 becomes 0.4 × 30 = 12.
  return TruncToInt(kShare[difficulty] * static_cast<float>(damage));
}

// Damage of the two round bombs: falls off linearly from `full` at the centre
// to 0 at `reach`, capped at `cap`.
int FalloffDamage(float distance, float reach, float full, float cap) {
  // Also keeps a position that is not a number from turning into damage.
  if (!(distance < reach)) return 0;
  // Example for the Sabel bomb (reach 192, full 18): distance 96 gives 18 × 96 / 192 = 9. For the
  // ex burst (full 15, cap 12) the cap holds every point within 32 of the centre at 12.
  return TruncToInt(std::min(full * (reach - distance) / reach, cap));
}

// Type 1's damage: strongest straight above the bomb.
int ExShotDamage(float dx, float height) {
  // Falls by 1 per 2 pixels to the side and 1 per 10 pixels of height: dx 40 and height 100 give
  // 70 − 20 − 10 = 40.
  return 70 - TruncToInt(0.5f * std::fabs(dx)) - TruncToInt(0.1f * height);
}

bool ShipBombing() {
  const Scene_Stage* stage = CurrentStage;
  // False when there is no stage or no ship.
  return stage && stage->ship && stage->ship->state == ShipState::Bombing;
}

// Once power reaches kMaxPower, power items turn into point items of the same size.
std::int32_t SmallItemKind() { return g_gameStatus.power < kMaxPower ? item_kind::SmallPower : item_kind::SmallPoint; }
std::int32_t BigItemKind() { return g_gameStatus.power < kMaxPower ? item_kind::BigPower : item_kind::BigPoint; }

void MakeItem(std::int32_t kind, float x, float y) {
  // Without a stage no item is made.
  if (!CurrentStage) return;
  new (CurrentStage->itemPool) Item(kind, x, y);
}

// One scattered item: its radius is drawn even when the pool is full.
void ScatterItem(std::int32_t kind, const Enemy& enemy, float angle, int baseRadius, int spread) {
  // The random draw happens before the item is placed, so the random sequence advances the same
  // way whether or not the item appears.
  const int draw = RandomUpTo(spread);
  // Distance from the enemy is baseRadius plus the draw.
  const float radius = static_cast<float>(baseRadius + draw);
  const float x = enemy.x + MulSin(radius, angle);
  const float y = enemy.y + MulCos(radius, angle);
  MakeItem(kind, x, y);
}

// What a kill leaves behind, by enemy kind.
enum class Make : std::uint8_t { None, Standing, RandomAge, WithEnemyAge };
// A particle left by a kill and how its age is set; Kill's switch maps each Make value to a
// Particle call.
struct KillParticle {
  std::int32_t kind;
  Make make;
};
// One row of outcomes, shared by up to three enemy kinds.
struct KillRow {
  // Each listed kind appears in exactly one row of kKillTable, so the lookup has no ties.
  std::array<std::int32_t, 3> kinds;  // 0 pads
  int sound;
  // DropItems codes, run in order.
  std::array<std::int32_t, 2> drops;  // -1 pads
  std::int32_t score;
  std::array<KillParticle, 3> particles;
  // Only kind 205's row drops before the crash sound.
  bool dropsBeforeSound;
  // Only kind 110's row limits its drop this way; see DropRow.
  bool dropsEveryFourthKill;
};

// Short makers that keep each table row on one line.
constexpr KillParticle kNo{0, Make::None};
constexpr KillParticle S(std::int32_t k) { return {k, Make::Standing}; }
constexpr KillParticle R(std::int32_t k) { return {k, Make::RandomAge}; }
constexpr KillParticle A(std::int32_t k) { return {k, Make::WithEnemyAge}; }

constexpr std::array<KillRow, 16> kKillTable = {{
    {{101, 201, 0}, se::kCrash1, {0, -1}, 2000, {S(7), S(8), R(9)}, false, false},
    {{202, 0, 0}, se::kCrash1, {2, -1}, 10000, {S(7), S(8), R(9)}, false, false},
    {{103, 207, 0}, se::kCrash2, {1, -1}, 30000, {S(13), kNo, kNo}, false, false},
    {{104, 0, 0}, se::kCrash1, {1, -1}, 7500, {S(10), S(11), R(12)}, false, false},
    {{105, 0, 0}, se::kCrash1, {4, -1}, 100000, {A(47), kNo, kNo}, false, false},
    {{106, 203, 1001}, se::kCrash1, {0, -1}, 5000, {S(4), S(5), R(6)}, false, false},
    {{109, 0, 0}, se::kCrash1, {2, -1}, 15000, {S(1), S(2), R(3)}, false, false},
    {{110, 0, 0}, se::kCrash1, {0, -1}, 500, {S(14), S(15), kNo}, false, true},
    {{204, 0, 0}, se::kCrash1, {0, -1}, 5000, {S(1), S(2), R(3)}, false, false},
    {{205, 0, 0}, se::kCrash1, {1, -1}, 20000, {S(4), S(5), R(6)}, true, false},
    {{208, 0, 0}, se::kCrash1, {4, -1}, 100000, {A(48), kNo, kNo}, false, false},
    {{211, 0, 0}, se::kCrash5, {10, -1}, 300000, {S(50), kNo, kNo}, false, false},
    {{302, 0, 0}, se::kCrash2, {4, -1}, 80000, {S(13), kNo, kNo}, false, false},
    {{303, 0, 0}, se::kCrash1, {0, -1}, 5000, {S(7), S(8), R(9)}, false, false},
    {{305, 0, 0}, se::kCrash1, {3, -1}, 25000, {S(1), S(2), R(3)}, false, false},
    {{307, 0, 0}, se::kCrash1, {1, 2}, 20000, {S(4), S(5), R(6)}, false, false},
}};

// Enemies of kinds not in any row are still counted by Kill but leave nothing.
const KillRow* FindKillRow(std::int32_t kind) {
  // 0 only pads the rows; a stage-3 fairy emitter of course 0 has that kind.
  if (kind == 0) return nullptr;
  // Linear scan; the first row that lists the kind is returned.
  for (const KillRow& row : kKillTable) {
    if (std::find(row.kinds.begin(), row.kinds.end(), kind) != row.kinds.end()) return &row;
  }
  return nullptr;
}

void DropRow(Enemy* enemy, const KillRow& row) {
  // Kill has already counted this kill, so the drop falls on the 1st, 5th, 9th… kill of the stage:
  // a count of 5 gives 5 % 4 == 1.
  if (row.dropsEveryFourthKill && g_gameStatus.stageKills % 4 != 1) return;
  for (std::int32_t code : row.drops) {
    // -1 marks an empty slot; code 0 is a real drop.
    if (code >= 0) Enemy::DropItems(enemy, code);
  }
}

}  // namespace

// Kinds not listed get radius 0, so a shot hits them only within its own reach.
float EnemyRadius(std::int32_t kind) {
  switch (kind) {
    case 101: case 110: case 201: case 202: case 303: return 16.0f;
    case 205: return 24.0f;
    case 103: case 104: case 106: case 109: case 203: case 204: case 207: case 302: case 305: return 32.0f;
    case 105: case 208: return 48.0f;
    case 211: return 72.0f;
    default: return 0.0f;
  }
}

// Boss part kinds other than 1, 2, 5 and 6 get radius 0.
float HitBoxRadius(std::int32_t partKind) {
  switch (partKind) {
    case 1: case 2: return 72.0f;
    case 5: case 6: return 64.0f;
    default: return 0.0f;
  }
}

// Damage grows with power and, for every kind but the beam, falls with the shot's age.
int ShotDamage(int shotKind, int shotAge, int power) {
  const float p = static_cast<float>(power);
  const float a = static_cast<float>(shotAge);
  // The power bonus is truncated on its own before the age term.
  const auto aged = [&](int base, float perPower, float perAge) {
    // Example for the straight shot at power 100, age 8: 18 + 5 = 23, minus 2 gives 21. At power 0
    // and age 100 it is 18 − 25 = −7.
    return TruncToInt(static_cast<float>(base + TruncToInt(perPower * p)) - perAge * a);
  };
  switch (shotKind) {
    case shot_kind::kStraight: return aged(18, 0.05f, 0.25f);
    // The beam ignores age.
    case shot_kind::kBeam: return 12 + TruncToInt(0.03f * p);
    case shot_kind::kSpread: return aged(40, 0.11f, 0.1f);
    case shot_kind::kNeedle: return aged(26, 0.035f, 0.12f);
    case shot_kind::kGuided: return aged(80, 0.14f, 0.3f);
    case shot_kind::kReflected: return aged(24, 0.06f, 0.18f);
    default: return 0;
  }
}

int Enemy::HitTestShot(Enemy* enemy, const MyShot* shot) {
  // Null arguments, shot-proof enemies and orbit shots never count as hits.
  if (!enemy || !shot || enemy->shotProof || shot->kind == shot_kind::kOrbit) return 0;
  // The enemy's age times the beam's flash.
  return HitTestShotAt(*enemy, EnemyRadius(enemy->kind), enemy->age, *shot);
}

bool Enemy::TakeShotDamage(Enemy* enemy, int shotKind, int shotAge) {
  int damage = ShotDamage(shotKind, shotAge, g_gameStatus.power);
  // Only the reflected kind is scaled by difficulty against enemies.
  if (shotKind == shot_kind::kReflected) damage = ScaleReflectedDamage(damage, g_gameStatus.difficulty);
  // A negative damage takes no HP.
  enemy->hp -= std::max(damage, 0);
  // Scores 100 per whole 10 of damage: 27 gives 200, and anything under 10 scores nothing.
  if (damage >= 10) AddScore(100 * (damage / 10));
  // Also true for an enemy whose HP was already at or below 0.
  return enemy->hp <= 0;
}

bool Enemy::HitTestBomb(const MyBomb* bomb, Enemy* enemy) {
  // Shot-proof or damage-proof enemies ignore every bomb type except the silent wave.
  if ((enemy->shotProof || enemy->damageProof) && bomb->type != bomb_type::kSilentWave) return false;
  switch (bomb->type) {
    case bomb_type::kKestraBomb:
      // A flat 10 HP per test with no score.
      if (BombAboveParabola(*bomb, enemy->x, enemy->y)) enemy->hp -= 10;
      break;
    case bomb_type::kKestraEx:
    case bomb_type::kSabelBomb:
    case bomb_type::kSabelExBurst: {
      const int damage = BombDamage(*bomb, enemy->x, enemy->y);
      enemy->hp -= std::max(damage, 0);
      // Scores 100 per point of damage; a zero still reaches AddScore with 0.
      if (damage >= 0) AddScore(100 * damage);
      break;
    }
    case bomb_type::kSilentWave:
      // The wave takes no HP here; its result is only whether the enemy is inside the ring.
      return InsideWave(*bomb, enemy->x, enemy->y);
    default:
      break;
  }
  // Unknown bomb types take no HP and report whether HP was already at or below 0.
  return enemy->hp <= 0;
}

void Enemy::Kill(Enemy* enemy, bool silent) {
  // A silent kill is not counted and gets no sound, drops, score or skull burst, but still gets
  // its particles.
  if (!silent) {
    CountUp(g_gameStatus.stageKills);
    CountUp(g_gameStatus.gameKills);
  }
  const KillRow* row = FindKillRow(enemy->kind);
  if (!row) return;
  const float x = enemy->x;
  const float y = enemy->y;
  if (!silent) {
    // Sound and drops come in the row's chosen order; only the drop happens exactly once.
    if (row->dropsBeforeSound) DropRow(enemy, *row);
    PlayCrash(row->sound);
    if (!row->dropsBeforeSound) DropRow(enemy, *row);
    AddScore(row->score);
    // A skull shot down still bursts, in single bullets.
    if (enemy->kind == kKindSkull1) new (EnemyPool()) Skull1_Explode(x, y, enemy->AngleToPlayer(), true);
  }
  // Particles are made in row order; kNo slots are skipped.
  for (const KillParticle& p : row->particles) {
    switch (p.make) {
      case Make::Standing: Particle::InitAt(p.kind, x, y, 0, nullptr); break;
      case Make::RandomAge: Particle::InitEffect(p.kind, x, y); break;
      case Make::WithEnemyAge: Particle::InitAt(p.kind, x, y, enemy->age, nullptr); break;
      case Make::None: break;
    }
  }
}

void Enemy::DropItems(Enemy* enemy, int code) {
  const float x = enemy->x;
  const float y = enemy->y;
  // The random offset u is drawn only for the scattering codes, so the other codes leave the
  // random sequence alone.
  const bool scatters = code == 1 || code == 2 || code == 3 || code == 4 || code == 10;
  float u = 0.0f;
  if (scatters) u = GetRandSigned();
  switch (code) {
    case 0: {
      const std::int32_t c = g_gameStatus.dropCounter;
      // Tests are tried in order and the first match wins: c = 23 gives a big item, 6 a small one
      // (6 % 5 == 1), 2 a small point (2 % 4 == 2), 3 a small one, 4 nothing, and 0 a small one
      // through the last test.
      if (c % 32 == 23) MakeItem(BigItemKind(), x, y);
      else if (c % 5 == 1) MakeItem(SmallItemKind(), x, y);
      else if (c % 4 == 2) MakeItem(item_kind::SmallPoint, x, y);
      else if (c % 3 == 0) MakeItem(SmallItemKind(), x, y);
      // Only its remainders matter: at its end it starts again from 0.
      g_gameStatus.dropCounter = c == INT32_MAX ? 0 : c + 1;
      break;
    }
    case 1:
    case 2: {
      const std::int32_t kind = code == 1 ? SmallItemKind() : item_kind::SmallPoint;
      // Two items on opposite sides of the enemy, the pair turned by u × π/2.
      for (int k = 0; k < 2; ++k) ScatterItem(kind, *enemy, kPi * static_cast<float>(k) + u * kPi / 2.0f, 4, 24);
      break;
    }
    case 3:
      MakeItem(item_kind::BigPoint, x, y);
      // A big point item at the centre and four small items 90° apart, turned by u × π/4.
      for (int k = 0; k < 4; ++k)
        ScatterItem(SmallItemKind(), *enemy, u * kPi / 4.0f + kQuarterTurn * static_cast<float>(k), 6, 24);
      break;
    case 4:
      MakeItem(BigItemKind(), x, y);
      for (int k = 0; k < 4; ++k)
        ScatterItem(item_kind::SmallPoint, *enemy, u * kPi / 4.0f + kPi * static_cast<float>(k), 12, 36);
      break;
    case 10:
      MakeItem(BigItemKind(), x, y);
      for (int k = 0; k < 4; ++k)
        ScatterItem(item_kind::SmallPoint, *enemy, u * kPi / 4.0f + kQuarterTurn * static_cast<float>(k), 20, 48);
      // The second ring starts π/4 further round, so its four items fall halfway between the first
      // ring's: eight items 45° apart.
      for (int k = 0; k < 4; ++k)
        ScatterItem(SmallItemKind(), *enemy, (u + 1.0f) * kPi / 4.0f + kQuarterTurn * static_cast<float>(k), 20, 48);
      break;
    // Codes 11 to 14 each place one item at the enemy's position.
    case 11: MakeItem(BigItemKind(), x, y); break;
    case 12: MakeItem(item_kind::BigPoint, x, y); break;
    case 13: MakeItem(item_kind::Bomb, x, y); break;
    case 14: MakeItem(item_kind::Extend, x, y); break;
    // Other codes drop nothing.
    default: break;
  }
}

int HitBox::HitTestShot(HitBox* part, const MyShot* shot) {
  // Null arguments and orbit shots never count as hits.
  if (!part || !shot || shot->kind == shot_kind::kOrbit) return 0;
  if (ShipBombing()) {
    // While the ship bombs, parts of kind 1 or 2 at owner phase 18 or 32, and of kind 5 or 6 at
    // phase 32, cannot be shot.
    const bool hand = (part->kind == 1 || part->kind == 2) && (part->ownerPhase == 18 || part->ownerPhase == 32);
    const bool sister = (part->kind == 5 || part->kind == 6) && part->ownerPhase == 32;
    if (hand || sister) return 0;
  }
  if (part->intangible) return 0;
  // The part's age times the beam's flash.
  return HitTestShotAt(*part, HitBoxRadius(part->kind), part->age, *shot);
}

bool HitBox::TakeShotDamage(HitBox* part, int shotKind, int shotAge) {
  // Unlike enemies, parts take the reflected kind unscaled and give no score.
  const int damage = ShotDamage(shotKind, shotAge, g_gameStatus.power);
  // The raw damage, a negative one included, adds to this frame's total.
  part->damageThisFrame += damage;
  part->hp -= std::max(damage, 0);
  // Never reports a part destroyed.
  return false;
}

bool HitTestPlayerEShot(EShot* bullet, MyShip* ship) {
  // Bullets of pattern 40 never hit, and a ship that is not in its normal state is never hit.
  if (!bullet || !ship || bullet->pattern == 40 || ship->state != ShipState::Normal) return false;
  const std::int32_t graphic = bullet->graphic;
  // Graphics 900–902 are never tested.
  if (graphic >= 900 && graphic <= 902) return false;
  // The gap between the edges, with 3 added to the bullet's radius: a 4-radius bullet 6 pixels
  // away gives −1, a hit.
  const float g = GetDistance(ship->x, ship->y, bullet->x, bullet->y) - 3.0f - EShotRadius(graphic);
  // Slow fields: the nearer, the slower; several fields take the strongest.
  struct SlowField {
    std::int32_t graphic;
    float reach, depth, floor;
  };
  static constexpr SlowField kSlowFields[] = {{1000, 48.0f, 0.8f, 0.2f}, {1001, 72.0f, 0.9f, 0.1f},
                                              {1002, 36.0f, 0.7f, 0.3f}};
  for (const SlowField& field : kSlowFields) {
    if (graphic == field.graphic && g < field.reach) {
      // q runs from 0 at the edge of the bullet to 1 at the field's reach.
      const float q = g / field.reach;
      // Example for graphic 1000 at a gap of 24: q = 0.5, so the factor is 0.8 × 0.25 + 0.2 = 0.4.
      ship->speedFactor = std::min(ship->speedFactor, field.depth * (q * q) + field.floor);
      // A slow field never hits or grazes.
      return false;
    }
  }
  if (g < 0.0f) return true;
  // Character 0 grazes from 25 pixels away, the others from 20.
  const float grazeRadius = g_gameStatus.character == 0 ? 25.0f : 20.0f;
  // Each bullet grazes once. Pattern 3 never grazes, nor does a bullet moving at 1 pixel a frame
  // or less.
  if (!bullet->grazed && g < grazeRadius && bullet->pattern != 3 && GetLength(bullet->vx, bullet->vy) > 1.0f) {
    bullet->grazed = 1;
    // The reward's particles go halfway between the ship and the bullet.
    GrazeReward((ship->x + bullet->x) * 0.5f, (ship->y + bullet->y) * 0.5f);
  }
  return false;
}

void GrazeReward(float particleX, float particleY) {
  PlaySoundEffect(g_soundTable.se[se::kGraze], false, false);
  Particle::InitEffect(19, particleX, particleY);
  Particle::InitEffect(20, particleX, particleY);
  // Grazes count for the score, not for the stage score.
  AddToScorePair(g_gameStatus.scoreLow, g_gameStatus.scoreHigh, 2000);
  CountUp(g_gameStatus.gameGrazes);
  CountUp(g_gameStatus.stageGrazes);
  // Jumps to at least 30 and rises by one per graze above that: 0 becomes 30, and 40 becomes 41.
  if (Scene_Stage* stage = CurrentStage) stage->grazePulse = std::max(stage->grazePulse + 1, 30);
  GrazeExGauge();
}

int BombDamage(const MyBomb& bomb, float targetX, float targetY) {
  switch (bomb.type) {
    case bomb_type::kKestraEx:
      // Type 1 does damage only after age 35 and only to targets above the bomb, with the height
      // measured upward from it.
      if (bomb.age > 35 && targetY < bomb.y) return ExShotDamage(targetX - bomb.x, bomb.y - targetY);
      return 0;
    case bomb_type::kSabelBomb:
      return FalloffDamage(GetDistance(targetX, targetY, bomb.x, bomb.y), 192.0f, 18.0f, 18.0f);
    case bomb_type::kSabelExBurst:
      return FalloffDamage(GetDistance(targetX, targetY, bomb.x, bomb.y), 160.0f, 15.0f, 12.0f);
    default:
      return 0;
  }
}

bool BombAboveParabola(const MyBomb& bomb, float targetX, float targetY) {
  const float dx = targetX - bomb.x;
  // The parabola drops 0.014 per squared pixel to the side: at dx = 100 a target must be more than
  // 140 above bomb.y, while straight above any height will do.
  return targetY < bomb.y - 0.014f * dx * dx;
}

bool InsideWave(const MyBomb& bomb, float targetX, float targetY) {
  // Strict comparison: a target exactly on the ring's edge is outside.
  return static_cast<float>(bomb.WaveRadius()) > GetDistance(targetX, targetY, bomb.x, bomb.y);
}
