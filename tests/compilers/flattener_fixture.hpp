#pragma once

// A structured problem for the flattener's tests.
//
//   type Location;                       instances l1, l2
//   type Zone { fluent boolean busy; }   instance z1
//   type Robot {                         instances r1, r2
//     fluent Robot_Arm arm; fluent boolean near(Robot other); fluent Location pos;
//     constant integer weight;           r1 -> 3, r2 -> 4
//     constant integer reach(Location l); r1: (l1) -> 5; r2: (l2) -> 6, default 9
//     action move(Location l)     { [start] arm.angle > 0; [end] pos := l; }
//     action enter(Zone z)        { [end] z.busy := true; }
//     action spin(Robot_Wheel w)  { [start] w.speed := weight; }
//     type Arm { fluent integer angle; action grasp(Location x) { [end] angle := 1; }
//                type Gripper; }     instance a1
//     type Wheel { fluent integer speed; }    instance w1
//   }
//   fluent integer count; fluent Location located(Robot r);
//   action swap(Robot r) { [end] r.pos := l1; }
//   located(r1) == r1.pos;

#include <memory>
#include <string>
#include <vector>

#include "compiler_fixture.hpp"
#include "compilers/lifting/flattener.hpp"

namespace ridaz {
namespace testing {

class FlattenerTest : public CompilerTest {
 protected:
  FlattenerTest() {
    robot->add_user_type(arm_type);
    robot->add_user_type(wheel_type);
    arm_type->add_user_type(gripper_type);

    zone->add_fluent(busy);
    robot->add_fluent(arm);
    robot->add_fluent(near);
    robot->add_fluent(pos);
    arm_type->add_fluent(angle);
    wheel_type->add_fluent(speed);
    robot->add_constant(weight);
    robot->add_constant(reach);

    auto l = param("l", location);
    move = mf.make_action(
        "move", {"Robot"}, false, {l},
        {at_start(f.make_gt(f.make_scoping(app(arm), app(angle)), num(0))),
         at_end(f.make_assign(app(pos), ref(l)))},
        {});
    auto z = param("z", zone);
    enter = mf.make_action("enter", {"Robot"}, false, {z},
                           {at_end(f.make_assign(f.make_scoping(ref(z), app(busy)), truth(true)))},
                           {});
    auto w = param("w", wheel_type);
    spin = mf.make_action(
        "spin", {"Robot"}, false, {w},
        {at_start(f.make_assign(f.make_scoping(ref(w), app(speed)), app(weight)))}, {});
    auto x = param("x", location);
    grasp = mf.make_action("grasp", {"Robot", "Arm"}, false, {x},
                           {at_end(f.make_assign(app(angle), num(1)))}, {});
    robot->add_action(move);
    robot->add_action(enter);
    robot->add_action(spin);
    arm_type->add_action(grasp);

    auto r = param("r", robot);
    swap = mf.make_action("swap", {}, false, {r},
                          {at_end(f.make_assign(f.make_scoping(ref(r), app(pos)), ref(l1)))}, {});

    parts.user_types = {location, robot, zone};
    parts.instances = {l1, l2, z1, r1, r2, a1, w1};
    parts.fluents = {count, located};
    parts.actions = {swap};
    parts.expressions = {
        f.make_equals(app(located, {ref(r1)}), f.make_scoping(ref(r1), app(pos)))};
  }

  std::shared_ptr<model::Flattener> flatten() {
    auto flattener = std::make_shared<model::Flattener>(parts.make(mf));
    flattener->do_computation();
    return flattener;
  }

  std::shared_ptr<UserTypeImpl> location = mf.make_user_type("Location");
  std::shared_ptr<UserTypeImpl> zone = mf.make_user_type("Zone");
  std::shared_ptr<UserTypeImpl> robot = mf.make_user_type("Robot");
  std::shared_ptr<UserTypeImpl> arm_type = mf.make_user_type("Arm");
  std::shared_ptr<UserTypeImpl> wheel_type = mf.make_user_type("Wheel");
  std::shared_ptr<UserTypeImpl> gripper_type = mf.make_user_type("Gripper");

  std::shared_ptr<InstanceImpl> l1 = mf.make_instance("l1", location);
  std::shared_ptr<InstanceImpl> l2 = mf.make_instance("l2", location);
  std::shared_ptr<InstanceImpl> z1 = mf.make_instance("z1", zone);
  std::shared_ptr<InstanceImpl> r1 = mf.make_instance("r1", robot);
  std::shared_ptr<InstanceImpl> r2 = mf.make_instance("r2", robot);
  std::shared_ptr<InstanceImpl> a1 = mf.make_instance("a1", arm_type);
  std::shared_ptr<InstanceImpl> w1 = mf.make_instance("w1", wheel_type);

  std::shared_ptr<FluentImpl> busy = mf.make_fluent("busy", boolean(), {"Zone"}, {});
  std::shared_ptr<FluentImpl> arm = mf.make_fluent("arm", arm_type, {"Robot"}, {});
  std::shared_ptr<FluentImpl> near =
      mf.make_fluent("near", boolean(), {"Robot"}, {param("other", robot)});
  std::shared_ptr<FluentImpl> pos = mf.make_fluent("pos", location, {"Robot"}, {});
  std::shared_ptr<FluentImpl> angle =
      mf.make_fluent("angle", integer_type(0, 90), {"Robot", "Arm"}, {});
  std::shared_ptr<FluentImpl> speed =
      mf.make_fluent("speed", integer_type(0, 9), {"Robot", "Wheel"}, {});
  std::shared_ptr<ConstantImpl> weight = mf.make_constant(
      "weight", integer_type(0, 9), {"Robot"}, {},
      {{"r1", std::make_shared<FunctionValueImpl>(num(3))},
       {"r2", std::make_shared<FunctionValueImpl>(num(4))}});
  std::shared_ptr<ConstantImpl> reach =
      mf.make_constant("reach", integer_type(0, 9), {"Robot"}, {param("l", location)},
                       {{"r1", table({{{ref(l1)}, num(5)}})},
                        {"r2", table({{{ref(l2)}, num(6)}, {{}, num(9)}})}});
  std::shared_ptr<FluentImpl> count = mf.make_fluent("count", integer_type(0, 9), {}, {});
  std::shared_ptr<FluentImpl> located =
      mf.make_fluent("located", location, {}, {param("r", robot)});

  std::shared_ptr<ActionImpl> move;
  std::shared_ptr<ActionImpl> enter;
  std::shared_ptr<ActionImpl> spin;
  std::shared_ptr<ActionImpl> grasp;
  std::shared_ptr<ActionImpl> swap;
  ProblemParts parts;
};

}  // namespace testing
}  // namespace ridaz
