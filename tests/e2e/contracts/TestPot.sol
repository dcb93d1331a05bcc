// SPDX-License-Identifier: UNLICENSED
pragma solidity 0.8.28;

// Holds what buyers pay.
contract TestPot {
    event Received(address from, uint256 amount);

    receive() external payable {
        emit Received(msg.sender, msg.value);
    }
}
