// Undo of one command that holds many objects, in a drawing of twice as many: creating them (undo takes
// them out again) and deleting them (undo puts them back). Anchor in the same run: the same change on a plain
// list of the same shared pointers: the command's objects taken out through a hash set of them, or appended.
#include "objects/commanddrawing.h"
#include "objects/commandstack.h"
#include "objects/objcontainer.h"
#include "objects/objpline.h"

#include <benchmark/benchmark.h>

#include <type_traits>
#include <unordered_set>
#include <vector>

namespace {

Sptr<CObjBase> MakeLine(int i)
{
    auto* pLine = new CObjPline;
    pLine->CreatLine(i, 0, i, 1);
    return Sptr<CObjBase>(pLine);
}

// The drawing holds `count` other objects; the command's `count` objects come after them.
template <class TCommand>
void UndoOfCommand(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    CObjList drawing;
    GetObjContainer().SetCurObjList(&drawing);
    CObjList objs;
    for (int i = 0; i < count; ++i) {
        drawing.AddObj(MakeLine(i));
        objs.AddObj(MakeLine(count + i));
    }
    if (std::is_same_v<TCommand, CCommandDelete>)
        objs.CopyObjTo(drawing, false);
    Sptr<CCommandBase> cmd(new TCommand);
    g_CommandStack.AddCommandObjs(cmd, objs);
    cmd->Execute();
    for (auto _ : state) {
        g_CommandStack.Undo();
        state.PauseTiming();
        g_CommandStack.Redo();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    GetObjContainer().SetCurObjList(&GetObjContainer().GetTempObjList());
}

// The least an undo of a creation (bTakeOut) or of a deletion needs on a plain list of the objects.
void AnchorPlainList(benchmark::State& state, bool bTakeOut)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<Sptr<CObjBase>> drawing, objs;
    for (int i = 0; i < count; ++i) {
        drawing.push_back(MakeLine(i));
        objs.push_back(MakeLine(count + i));
    }
    if (bTakeOut)
        drawing.insert(drawing.end(), objs.begin(), objs.end());
    const std::vector<Sptr<CObjBase>> base = drawing;
    for (auto _ : state) {
        if (bTakeOut) {
            std::unordered_set<const CObjBase*> out;
            out.reserve(objs.size());
            for (const Sptr<CObjBase>& obj : objs)
                out.insert(obj.GetPtr());
            std::erase_if(drawing, [&](const Sptr<CObjBase>& obj) { return out.count(obj.GetPtr()) != 0; });
        } else {
            drawing.insert(drawing.end(), objs.begin(), objs.end());
        }
        state.PauseTiming();
        drawing = base;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void AnchorUndoCreat(benchmark::State& state) { AnchorPlainList(state, true); }
void AnchorUndoDelete(benchmark::State& state) { AnchorPlainList(state, false); }

BENCHMARK_TEMPLATE(UndoOfCommand, CCommandCreat)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(UndoOfCommand, CCommandDelete)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(AnchorUndoCreat)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(AnchorUndoDelete)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
