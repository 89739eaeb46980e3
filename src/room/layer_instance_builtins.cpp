// The built-ins on instances on layers and on elements of any type:
// destroying, adding and testing for a layer's instances, (de)activating them
// by layer, an element's layer and type, moving an element to another layer
// and the instance an instance element holds. Within a layer the elements of
// deactivated instances stand after all others; the (de)activation walks
// rely on that order and keep it, each instance's element moving as its flag
// changes.
#include <iterator>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/registries/function_table.h"
#include "core/values/arguments.h"
#include "model/instances/instance.h"
#include "model/objects/object_type.h"
#include "room/layer_builtins.h"
#include "room/layer_manager.h"
#include "room/room.h"

namespace {

inline void Real(RValue& result, double v) {
    ZQSetResultReal(result, v);
}

CInstance* InstanceOf(CLayerElementBase* e) {
    if (e == nullptr || e->m_type != eLayerElementType_Instance) return nullptr;
    return static_cast<CLayerInstanceElement*>(e)->m_pInstance;
}

BUILTIN(F_LayerDestroyInstances) {
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc == 1, "layer_destroy_instances() - takes one argument")) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    CLayer* layer = LayerBuiltin_Layer(room, args, 0);
    if (layer == nullptr) {
        dbg_csol->Output("layer_destroy_instances() - can't find specified layer\n");
        return;
    }
    for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr;) {
        CLayerElementBase* next = e->m_pNext;
        if (e->m_type == eLayerElementType_Instance) CLayerManager::RemoveElement(room, layer, e, true);
        e = next;
    }
}

BUILTIN(F_LayerAddInstance) {
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc == 2, "layer_add_instance() - wrong number of arguments")) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    CLayer* layer = LayerBuiltin_Layer(room, args, 0);
    if (layer == nullptr) {
        Error_Show("layer_add_instance() - could not find specified layer in current room", false);
        return;
    }
    const int id = ZQGetInt32(args, 1);
    if (room == Run_Room) {
        CInstance* instance = id >= 0 ? CInstance::Find(id) : nullptr;
        if (instance == nullptr) {
            Error_Show("layer_add_instance() - could not find specified instance", false);
            return;
        }
        if (instance->m_onLayer) {
            CLayer* present = CLayerManager::GetLayerFromID(room, instance->m_layerID);
            if (present != nullptr) {
                CLayerManager::RemoveInstanceFromLayer(room, present, instance);
            } else {
                instance->m_onLayer = false;
                instance->m_layerID = -1;
            }
        }
        CLayerManager::AddInstanceToLayer(room, layer, instance);
        return;
    }
    // A template holds ids alone: the instance need not exist, and one id
    // keeps one element, on the layer it was last added to.
    if (CLayerInstanceElement** held = room->m_InstanceElementLookup.Find(id)) {
        if ((*held)->m_pLayer != nullptr) {
            const int oldLayer = (*held)->m_pLayer->m_id;
            CLayerManager::RemoveStorageInstanceFromLayer(
                room, oldLayer == -1 ? nullptr : CLayerManager::GetLayerFromID(room, oldLayer), id);
        }
    }
    CLayerInstanceElement* element = CLayerManager::GetNewInstanceElement();
    element->m_instanceID = id;
    element->m_pInstance = nullptr;
    CLayerManager::AddNewElement(room, layer, element, false);
}

BUILTIN(F_LayerHasInstance) {
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc == 2, "layer_has_instance() - wrong number of arguments")) return;
    CLayer* layer = LayerBuiltin_Layer(CLayerManager::GetTargetRoomObj(), args, 0);
    if (layer == nullptr) {
        dbg_csol->Output("layer_has_instance() - could not find specified layer in current room\n");
        return;
    }
    const int which = ZQGetInt32(args, 1);
    if (which > 99999) {
        CInstance* instance = CInstance::Find(which);
        if (instance == nullptr) {
            dbg_csol->Output("layer_has_instance() - could not find specified instance\n");
            return;
        }
        if (instance->m_onLayer && instance->m_layerID == layer->m_id) Real(result, 1);
        return;
    }
    for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext) {
        CInstance* instance = InstanceOf(e);
        if (instance == nullptr) continue;
        const CObjectVT* object = Object_Data(instance->i_objindex);
        if (instance->i_objindex == which || (object != nullptr && object->IsDecendentOf(which))) {
            Real(result, 1);
            return;
        }
    }
}

// An element of any type for the two element getters, with their reports.
CLayerElementBase* ReportedElement(const RValue* args, const char* name) {
    CRoom* room = CLayerManager::GetTargetRoomObj();
    if (room == nullptr) {
        dbg_csol->Output("%s() - room is invalid\n", name);
        return nullptr;
    }
    CLayerElementBase* e = LayerBuiltin_Element(room, args, 0, 0);
    if (e == nullptr) dbg_csol->Output("%s() - can't find specified element\n", name);
    return e;
}

BUILTIN(F_LayerGetElementLayer) {
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc == 1, "layer_get_element_layer() - takes a single parameter")) return;
    CLayerElementBase* e = ReportedElement(args, "layer_get_element_layer");
    if (e == nullptr) return;
    if (e->m_pLayer == nullptr) {
        dbg_csol->Output("layer_get_element_layer() - element is not on a valid layer\n");
        return;
    }
    Real(result, e->m_pLayer->m_id);
}

BUILTIN(F_LayerGetElementType) {
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc == 1, "layer_get_element_type() - takes a single parameter")) return;
    if (CLayerElementBase* e = ReportedElement(args, "layer_get_element_type")) Real(result, e->m_type);
}

BUILTIN(F_LayerElementMove) {
    Real(result, -1);
    if (!LayerBuiltin_CountOk(argc == 2, "layer_element_move() - takes two parameters")) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    CLayerElementBase* e = ReportedElement(args, "layer_element_move");
    if (e == nullptr) return;
    // By id only: a name is read as a number and names no layer.
    CLayer* target = CLayerManager::GetLayerFromID(room, ZQGetInt32(args, 1));
    if (target == nullptr) {
        dbg_csol->Output("layer_element_move() - can't find target layer\n");
        return;
    }
    CLayerManager::MoveElement(room, e, target);
}

// Deactivating walks forward and stops at the first deactivated instance,
// where the deactivated tail begins; activating walks that tail backward and
// stops at the first active one. Each moved element goes to the other end,
// behind the walk.
void Activate(RValue& result, int argc, const RValue* args, bool deactivate, const char* message) {
    Real(result, 0);
    if (!LayerBuiltin_CountOk(argc == 1, message)) return;
    CRoom* room = CLayerManager::GetTargetRoomObj();
    CLayer* layer = LayerBuiltin_Layer(room, args, 0);
    if (layer == nullptr) return;
    CLayerElementBase* e = deactivate ? layer->m_elements.m_pFirst : layer->m_elements.m_pLast;
    while (e != nullptr) {
        CLayerElementBase* following = deactivate ? e->m_pNext : e->m_pPrev;
        if (CInstance* instance = InstanceOf(e)) {
            if (instance->i_deactivated == deactivate) return;
            instance->SetDeactivated(deactivate);
            CLayerManager::UpdateInstanceActivation(room, instance);
            if (room == Run_Room) g_InstanceActivateDeactive.Append(instance);
        }
        e = following;
    }
}

BUILTIN(F_LayerDeactivate) {
    Activate(result, argc, args, true, "instance_deactivate_layer() - wrong number of arguments");
}

BUILTIN(F_LayerActivate) {
    Activate(result, argc, args, false, "instance_activate_layer() - wrong number of arguments");
}

BUILTIN(F_LayerInstanceGetInstance) {
    Real(result, -4);
    if (!LayerBuiltin_CountOk(argc == 1, "layer_instance_get_instance() - wrong number of arguments")) return;
    CLayerElementBase* e =
        LayerBuiltin_Element(CLayerManager::GetTargetRoomObj(), args, 0, eLayerElementType_Instance);
    if (e != nullptr) Real(result, static_cast<CLayerInstanceElement*>(e)->m_instanceID);
}

const BuiltinRow kRows[] = {
    {"layer_destroy_instances", 1, F_LayerDestroyInstances, true},
    {"layer_add_instance", 2, F_LayerAddInstance, true},
    {"layer_has_instance", 2, F_LayerHasInstance, true},
    {"layer_get_element_layer", 1, F_LayerGetElementLayer, true},
    {"layer_get_element_type", 1, F_LayerGetElementType, true},
    {"layer_element_move", 2, F_LayerElementMove, true},
    {"instance_activate_layer", 1, F_LayerActivate, true},
    {"instance_deactivate_layer", 1, F_LayerDeactivate, true},
    {"layer_instance_get_instance", 1, F_LayerInstanceGetInstance, true},
};
static_assert(std::size(kRows) == 9, "nine instance and element built-ins");

} // namespace

std::span<const BuiltinRow> LayerInstanceBuiltins() {
    return kRows;
}
