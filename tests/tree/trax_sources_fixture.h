#pragma once
// The fixture of the trax source tests: a tree, a group of 32 traxs whose
// first trax feeds the second's "Offset", the trax sources saved and put
// back.
#include <gtest/gtest.h>

#include "object/connex.h"
#include "object/param.h"
#include "tree/trax_sources.h"
#include "tree/traxs.h"
#include "tree_fixture.h"

namespace trax_sources_fixture {

class TraxSources : public tree_test::tree_fixture {
protected:
    void SetUp() override
    {
        tree_fixture::SetUp();
        saved_ = trax_source_service;
        group_ = new c_traxs("Local Traxs", 32);
        trax_ = group_->get(0);
        other_ = group_->get(1);
        ASSERT_NE(trax_, nullptr);
        ASSERT_NE(other_, nullptr);
        trax_->_active = 1;
        trax_->Freq = 0;
        c_connex::connect(other_, other_->_params.get_param_by_name("Offset"), trax_, nullptr);
    }
    void TearDown() override
    {
        delete group_;
        trax_source_service = saved_;
        c_layers::cur = nullptr;
        c_module::cur = nullptr;
        tree_fixture::TearDown();
    }
    void feed(C_PCHAR name) { c_connex::connect(trax_, nullptr, other_, other_->_params.get_param_by_name(name)); }
    FLOAT32 run()
    {
        trax_->compute_fn_1d();
        return other_->Offset;
    }
    trax_source_services saved_;
    c_traxs* group_ = nullptr;
    c_trax* trax_ = nullptr;
    c_trax* other_ = nullptr;
};

}  // namespace trax_sources_fixture

using trax_sources_fixture::TraxSources;
