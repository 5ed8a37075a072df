// Badge<T>: a key that only T can make. A public member that takes a Badge<T> can be called
// from T alone: finer than friendship, which would open every private member to T.
//
//     static CNamedNodeMap* noAttributes(Badge<CNamedNodeMap>);   // declared in CNode
//     CNode::noAttributes({});                                    // called inside CNamedNodeMap
#pragma once

template <class T>
class Badge {
    friend T;
    Badge() = default;
};
