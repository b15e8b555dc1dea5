#include "golden/play_digest.h"

#include <cstdio>
#include <cstring>

#include "enemies/bosses/boss.h"
#include "enemies/enemy.h"
#include "frame/game_status.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "stage/back_objects.h"
#include "stage/eshot.h"
#include "stage/information.h"
#include "stage/item.h"
#include "stage/laser.h"
#include "stage/my_bomb.h"
#include "stage/my_ship.h"
#include "stage/my_shot.h"
#include "stage/particle.h"
#include "stage/scene_stage.h"
#include "stage/stage_script.h"

namespace golden {

void Hash::Bytes(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    h_ ^= bytes[i];
    h_ *= 1099511628211ull;
  }
}

void Hash::Text(const std::string& text) {
  Int(static_cast<std::int64_t>(text.size()));
  Bytes(text.data(), text.size());
}

std::string Hash::Hex() const {
  char out[9];
  std::snprintf(out, sizeof out, "%08x", static_cast<unsigned>((h_ ^ (h_ >> 32)) & 0xFFFFFFFFu));
  return out;
}

std::int64_t Slot(std::int32_t handle) { return handle < 0 ? handle : handle & 0xFFFF; }

namespace {

// Shortest text that reads back as the same float.
std::string F(float value) {
  char out[32];
  std::snprintf(out, sizeof out, "%.9g", static_cast<double>(value));
  return out;
}

std::string I(std::int64_t value) { return std::to_string(value); }

void Position(Hash* h, const Character& c) {
  h->Float(c.x);
  h->Float(c.y);
  h->Float(c.vx);
  h->Float(c.vy);
  h->Int(c.age);
}

// What each pool's objects are: where they are, how old, and the fields that
// decide what they do next.
void HashObject(PoolId pool, const Task& task, Hash* h) {
  switch (pool) {
    case PoolId::MyShip: {
      const auto& s = static_cast<const MyShip&>(task);
      Position(h, s);
      h->Int(static_cast<std::int32_t>(s.state));
      h->Int(s.stateTimer);
      h->Int(s.cooldown);
      h->Int(s.holdFrames);
      h->Int(s.rePressWindow);
      h->Float(s.speedFactor);
      break;
    }
    case PoolId::MyShot: {
      const auto& s = static_cast<const MyShot&>(task);
      Position(h, s);
      h->Int(s.kind);
      h->Int(s.param);
      break;
    }
    case PoolId::MyBomb: {
      const auto& b = static_cast<const MyBomb&>(task);
      h->Float(b.x);
      h->Float(b.y);
      h->Int(b.type);
      h->Int(b.age);
      h->Int(b.duration);
      break;
    }
    case PoolId::Enemy: {
      const auto& e = static_cast<const Enemy&>(task);
      Position(h, e);
      h->Int(e.kind);
      h->Int(e.hp);
      h->Int(e.spare1);
      h->Int(e.spare2);
      break;
    }
    case PoolId::EShot: {
      const auto& s = static_cast<const EShot&>(task);
      Position(h, s);
      h->Int(s.pattern);
      h->Int(s.graphic);
      h->Float(s.f0);
      h->Float(s.f1);
      h->Float(s.f2);
      h->Int(s.pattern == 32 ? Slot(s.i0) : s.i0);  // a sound handle there
      h->Int(s.i1);
      h->Int(s.i2);
      h->Int(s.grazed);
      break;
    }
    case PoolId::Laser: {
      const auto& l = static_cast<const Laser&>(task);
      h->Int(l.kind);
      h->Int(l.age);
      for (int i = 0; i < 4; ++i) {
        h->Float(l.cornerX[i]);
        h->Float(l.cornerY[i]);
      }
      h->Int(l.cancel);
      h->Int(l.reflectLength);
      break;
    }
    case PoolId::StageLoader: {
      const auto& r = static_cast<const StageLoader&>(task);
      for (std::int32_t v : {r.kind, r.frame, r.id, r.x, r.y, r.param, r.filter}) h->Int(v);
      break;
    }
    case PoolId::Information: {
      const auto& n = static_cast<const Information&>(task);
      h->Int(n.kind);
      h->Int(n.param);
      h->Int(n.age);
      break;
    }
    case PoolId::Particle: {
      const auto& p = static_cast<const Particle&>(task);
      Position(h, p);
      h->Int(p.kind);
      h->Int(p.p1);
      break;
    }
    case PoolId::Item: {
      const auto& i = static_cast<const Item&>(task);
      Position(h, i);
      h->Int(i.kind);
      h->Int(i.attracted);
      break;
    }
    case PoolId::BackObject: {
      const auto& o = static_cast<const BackObject&>(task);
      h->Int(Slot(o.model));
      h->Float(o.z);
      h->Int(o.set);
      break;
    }
    case PoolId::BackParticle: {
      const auto& p = static_cast<const BackParticle&>(task);
      h->Int(p.kind);
      h->Int(p.counter);
      h->Float(p.x);
      h->Float(p.y);
      h->Float(p.z);
      break;
    }
    case PoolId::Boss: {
      const auto& b = static_cast<const Boss&>(task);
      Position(h, b);
      for (std::int32_t v : {b.kind, b.phase, b.hp, b.maxHp, b.phaseTimer, b.timeLimit, b.spellId,
                             b.attackCounter, b.moveTime, b.waypointIndex})
        h->Int(v);
      h->Int(b.intangible);
      h->Int(b.noDamage);
      break;
    }
    case PoolId::HitBox: {
      const auto& b = static_cast<const HitBox&>(task);
      Position(h, b);
      h->Int(b.kind);
      h->Int(b.hp);
      break;
    }
  }
}

// Field names of the pools, in the order of the scene's pool table.
constexpr const char* kPoolNames[kPoolCount] = {
    "myship", "myshot", "mybomb", "enemy", "eshot", "laser", "loader",
    "notice", "particle", "item", "backobj", "backpart", "bosses", "hitbox"};

}  // namespace

PlayDigest::PlayDigest(bool calls) : calls_(calls) {
  if (calls_) KitSetCallRecorder([this](const KitCall& call) { OnCall(call); });
}

PlayDigest::~PlayDigest() {
  if (calls_) KitSetCallRecorder(nullptr);
}

void PlayDigest::OnCall(const KitCall& call) {
  ++frameCallCount_;
  frameCalls_.Text(call.name);
  frameCalls_.Int(Slot(call.handle));
  for (int i = 0; i < call.intCount; ++i) frameCalls_.Int(call.ints[static_cast<std::size_t>(i)]);
  for (int i = 0; i < call.realCount; ++i) frameCalls_.Double(call.reals[static_cast<std::size_t>(i)]);
  frameCalls_.Text(call.text);
}

PlayDigest::Fields PlayDigest::Read(const Scene_Stage& scene, bool objects) const {
  const GameStatus& g = g_gameStatus;
  Fields f;
  f.emplace_back("f", I(frame_));
  f.emplace_back("script", I(scene.scriptFrame));
  f.emplace_back("state", I(static_cast<std::int32_t>(scene.state)));
  f.emplace_back("score", I(g.scoreHigh) + ":" + I(g.scoreLow));
  f.emplace_back("stagescore", I(g.stageScoreHigh) + ":" + I(g.stageScoreLow));
  if (const MyShip* s = scene.ship) {
    f.emplace_back("ship", F(s->x) + "," + F(s->y));
    f.emplace_back("shipstate", I(static_cast<std::int32_t>(s->state)) + "/" + I(s->stateTimer));
  } else {
    f.emplace_back("ship", "-");
    f.emplace_back("shipstate", "-");
  }
  f.emplace_back("power", I(g.power));
  f.emplace_back("lives", I(g.lives));
  f.emplace_back("bombs", I(g.bombs));
  f.emplace_back("ex", I(scene.exGauge));
  f.emplace_back("input", I(scene.buttons) + "/" + I(scene.analogX) + "/" + I(scene.analogY));
  f.emplace_back("counters", I(g.gameGrazes) + "/" + I(g.gamePointItems) + "/" + I(g.extendsGiven) + "/" +
                                 I(g.gameKills) + "/" + I(g.stageItemsCreated) + "/" + I(g.stageBombsUsed) +
                                 "/" + I(g.stageMisses) + "/" + I(g.dropCounter) + "/" + I(g.stageCancels));
  f.emplace_back("cards", I(g.stageCardsCaptured) + "/" + I(g.stageCardsTimedOut) + "/" + I(g.stageCardsEnded));
  if (const Boss* b = scene.boss) {
    // kind, phase, life, phase timer, at
    f.emplace_back("boss", I(b->kind) + "," + I(b->phase) + "," + I(b->hp) + "/" + I(b->maxHp) + "," +
                               I(b->phaseTimer) + "/" + I(b->timeLimit) + "," + F(b->x) + "," + F(b->y));
  } else {
    f.emplace_back("boss", "-");
  }
  f.emplace_back("stage", I(scene.bossPresent) + "/" + I(scene.spellCardActive) + "/" + I(scene.talk.active) +
                              "/" + I(scene.tally != nullptr) + "/" + I(scene.endFrame));
  f.emplace_back("rng", I(static_cast<std::int64_t>(KitRandomDraws())));
  if (calls_) f.emplace_back("calls", I(frameCallCount_) + "/" + frameCalls_.Hex());
  for (const PoolSpec& spec : kPoolTable) {
    const TaskPool* pool = const_cast<Scene_Stage&>(scene).Pool(spec.id);
    std::string value = pool ? I(pool->LiveCount()) : "-";
    if (objects && pool && pool->LiveCount() > 0) {
      Hash h;
      for (const Task* t = pool->First(); t; t = pool->Next(t)) HashObject(spec.id, *t, &h);
      value.append("/").append(h.Hex());
    }
    f.emplace_back(kPoolNames[static_cast<std::size_t>(spec.id)], value);
  }
  return f;
}

namespace {

std::string Join(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string line;
  for (const auto& [name, value] : fields) {
    if (!line.empty()) line += ' ';
    line += name + '=' + value;
  }
  return line;
}

}  // namespace

void PlayDigest::Check(const Scene_Stage& scene) {
  Fields fields = Read(scene, true);
  fields.emplace_back("frames", window_.Hex());
  lines_.push_back(Join(fields));
  window_ = Hash{};
  lastChecked_ = frame_;
}

void PlayDigest::AfterFrame(const Scene_Stage& scene) {
  ++frame_;
  window_.Text(Join(Read(scene, false)));
  if (frame_ % kCheckEvery == 0) Check(scene);
  frameCalls_ = Hash{};
  frameCallCount_ = 0;
}

void PlayDigest::End(const Scene_Stage& scene, int next) {
  if (lastChecked_ != frame_) {
    // The last frame's calls were taken with it.
    Check(scene);
  }
  lines_.push_back("end frames=" + I(frame_) + " score=" + I(g_gameStatus.scoreHigh) + ":" +
                   I(g_gameStatus.scoreLow) + " next=" + I(next));
}

std::vector<std::pair<std::string, std::string>> SplitLine(const std::string& line) {
  std::vector<std::pair<std::string, std::string>> fields;
  std::size_t at = 0;
  while (at <= line.size()) {
    std::size_t end = line.find(' ', at);
    if (end == std::string::npos) end = line.size();
    const std::string field = line.substr(at, end - at);
    const std::size_t eq = field.find('=');
    if (eq == std::string::npos) {
      fields.emplace_back(field, "");
    } else {
      fields.emplace_back(field.substr(0, eq), field.substr(eq + 1));
    }
    at = end + 1;
  }
  return fields;
}

}  // namespace golden
