/*
 * Turns a component's life into the game's hooks and hands its sequences and delayed calls to the
 * world's scheduler. First activation, going live and destruction each run their hook through the
 * world's guard. Operations to be called, started or delayed are looked up by name in the type's
 * schema, and an unknown name throws before anything is counted or scheduled.
 */
#include "platform/core/behaviour.h"

#include <stdexcept>

#include "platform/core/world.h"

namespace engine {

Behaviour::~Behaviour() = default;

Clock& Behaviour::clock() const {
    return world().clock();
}
Trace& Behaviour::trace() const {
    return world().trace();
}

void Behaviour::on_first_active() {
    world().guard([&] { return type().name + ".awake"; }, [&] { awake(); });
}

void Behaviour::on_live_changed(bool live) {
    World& w = world();
    w.behaviour_live(*this, live);
    if (live) {
        w.guard([&] { return type().name + ".on_enable"; }, [&] { on_enable(); });
    } else {
        // The hook runs before the stop, so a sequence it starts is stopped too. Delayed calls are
        // not touched here, which is how they outlive disabling.
        w.guard([&] { return type().name + ".on_disable"; }, [&] { on_disable(); });
        w.scheduler().stop_owned(*this);
    }
}

void Behaviour::on_destroyed() {
    World& w = world();
    w.scheduler().stop_owned(*this);
    // Sequences made by this behaviour's member functions may be owned by another one, so stopping
    // the owned ones is not enough: their code could go on using this object once it is deleted.
    w.scheduler().stop_created_by(*this);
    w.scheduler().cancel_invoke(*this, {});
    w.guard([&] { return type().name + ".on_destroy"; }, [&] { on_destroy(); });
}

SequenceHandle Behaviour::start_sequence(Sequence s, std::string name) {
    return world().scheduler().start(*this, std::move(s), std::move(name));
}

SequenceHandle Behaviour::start_sequence(std::string_view op) {
    const OpInfo* info = type().op(op);
    if (!info || !info->sequence)
        throw std::invalid_argument(type().name + " has no sequence named '" + std::string(op) + "'");
    world().trace().count_call(*info);
    return start_sequence(info->call(*this, Arg{}), std::string(op));
}

void Behaviour::stop_sequence(std::string_view name) {
    world().scheduler().stop_named(*this, name);
}
void Behaviour::stop_sequence(const SequenceHandle& h) {
    world().scheduler().stop(h);
}
void Behaviour::stop_all_sequences() {
    world().scheduler().stop_owned(*this);
}

// Makes a misspelt name throw where the delay is asked for, not later when the call falls due.
static void check_op(const Behaviour& b, std::string_view op) {
    if (!b.type().op(op))
        throw std::invalid_argument(b.type().name + " has no operation '" + std::string(op) + "'");
}

void Behaviour::invoke(std::string_view op, double seconds) {
    check_op(*this, op);
    // The last argument is the repeat interval, 0 for a single call. to_nanos turns 0.25 into
    // 250000000, reads NaN as 0 and holds long delays at kMaxSeconds.
    world().scheduler().invoke(*this, op, to_nanos(seconds), 0);
}

void Behaviour::invoke_repeating(std::string_view op, double first, double every) {
    check_op(*this, op);
    world().scheduler().invoke(*this, op, to_nanos(first), to_nanos(every));
}

void Behaviour::cancel_invoke(std::string_view op) {
    world().scheduler().cancel_invoke(*this, op);
}
void Behaviour::cancel_invoke() {
    world().scheduler().cancel_invoke(*this, {});
}
bool Behaviour::is_invoking(std::string_view op) const {
    return world().scheduler().is_invoking(*this, op);
}

void Behaviour::call(std::string_view op, const Arg& arg) {
    call_operation(*this, op, arg);
}

void call_operation(Component& target, std::string_view op, const Arg& arg) {
    const OpInfo* info = target.type().op(op);
    if (!info)
        throw std::invalid_argument(target.type().name + " has no operation '" + std::string(op) + "'");
    // Kinds must match exactly, with no conversion; an argument given to an operation that takes
    // none also throws.
    if (info->arg != arg.kind)
        throw std::invalid_argument(
            target.type().name + "." + std::string(op) + " takes " +
            (info->arg == Arg::Kind::None ? "no argument" : Arg::kind_name(info->arg)) + ", not " +
            Arg::kind_name(arg.kind));
    target.world().trace().count_call(*info);
    Sequence s = info->call(target, arg);
    // A plain operation has done its work by now and gives no sequence. A sequence is started
    // under the operation's name, so stop_sequence(op) can end it.
    if (s) {
        auto* b = dynamic_cast<Behaviour*>(&target);
        if (!b) throw std::logic_error("a sequence operation on a component that is not a behaviour");
        b->start_sequence(std::move(s), std::string(op));
    }
}

} // namespace engine
