/* A call as a 32-bit Windows host makes it, measured: the arguments are pushed right to left and
   the function called; afterwards the stack pointer is compared with where it stood before the
   pushes. A stdcall function removes its arguments itself and leaves 0 bytes; a cdecl one leaves
   4 per argument for its caller to remove, which a host that expects stdcall never does. The
   stack pointer is then put back from a callee-saved register, so either kind returns safely.

   uint32_t zda_call_measuring_stack(void (*function)(), const uint32_t* arguments,
                                     uint32_t count, int32_t* bytesLeft);   (cdecl)
   answers the function's EAX and stores the bytes it left in *bytesLeft (negative when it
   removed more than was pushed). */

        .text
        .globl  _zda_call_measuring_stack
        .def    _zda_call_measuring_stack
        .scl    2
        .type   32
        .endef
_zda_call_measuring_stack:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movl    12(%ebp), %esi          /* arguments */
        movl    16(%ebp), %ecx          /* count */
        /* 16-byte alignment at the call, as the compiler keeps it for its own calls. */
        leal    0(,%ecx,4), %edx
        movl    %esp, %ebx
        subl    %edx, %ebx
        andl    $-16, %ebx
        addl    %edx, %ebx
        movl    %ebx, %esp
        movl    %esp, %edi              /* the stack pointer before the pushes */
1:      testl   %ecx, %ecx
        jz      2f
        pushl   -4(%esi,%ecx,4)
        decl    %ecx
        jmp     1b
2:      call    *8(%ebp)
        movl    %edi, %ecx
        subl    %esp, %ecx              /* bytes the function left on the stack */
        movl    %edi, %esp
        movl    20(%ebp), %edx
        movl    %ecx, (%edx)
        leal    -12(%ebp), %esp
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        ret
